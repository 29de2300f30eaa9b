#include "base/build_constants.h"

// The tests run as the vx27 build.
const BuildConstants kBuildConstants = {1, "R020000", "vx27"};
