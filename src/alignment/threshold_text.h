// What a battery threshold stands for, as the battery threshold screen
// shows it.
#pragma once

#include <cstdint>

#include "base/text.h"

// The voltage of a raw converter threshold, 0 V to 13.93 V.
double ThresholdVolts(uint8_t v);
// v as three characters, then the voltage with one decimal: "157( 8.6 V)".
ValueText ThresholdText(uint8_t v);
