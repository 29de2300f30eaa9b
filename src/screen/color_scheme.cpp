#include "screen/color_scheme.h"

ColorScheme gColors = kColourScheme;

void ResetColorState() { gColors = kColourScheme; }
