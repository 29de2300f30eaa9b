#include "screen/color_scheme.h"

ColorScheme gColors = kColourScheme;
