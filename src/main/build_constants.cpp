/*
 * Fixes the program's variant, version code and name from build-time macros.
 */
#include "base/build_constants.h"

const BuildConstants kBuildConstants = {VX_BUILD_VARIANT, VX_VERSION_CODE, VX_PROGRAM_NAME};
