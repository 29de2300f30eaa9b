/*
 * Scales a raw byte to volts and sets it behind the byte's digits.
 */
#include "alignment/threshold_text.h"

#include <cstdio>

#include "ui/value_adjust.h"

double ThresholdVolts(uint8_t v) { return v / 255.0 * 5.0 * 156.0 / 56.0; }

ValueText ThresholdText(uint8_t v) {
  char volts[16];
  // At least four characters wide, so 8.6 and 13.9 line up.
  std::snprintf(volts, sizeof volts, "(%4.1f V)", ThresholdVolts(v));
  ValueText text(ThreeDigits(v));
  text.Append(volts);
  return text;
}
