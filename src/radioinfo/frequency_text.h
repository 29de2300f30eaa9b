// Frequencies as the radio information screens show and read them: MHz in
// fixed point with five decimals.
#pragma once

#include <string_view>

#include "base/text.h"

// The frequency with five decimals and no leading blanks (136.025 MHz gives
// "136.02500"). A value too large for a field's sixteen characters gives the
// empty text.
ValueText FormatFrequency(double mhz);

// Reads a field's text as a frequency in MHz: a decimal number with an
// optional sign, fraction and exponent, between optional blanks. True with
// mhz set when the text is such a number; false with mhz = 0 for anything
// else (an empty text, letters, two numbers, a lone point).
bool ReadFrequency(std::string_view text, double& mhz);
