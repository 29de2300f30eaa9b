// Stepping an alignment value between model limits, the decimal field text
// of a number, and the checksum byte that closes a block of radio memory.
#pragma once

#include <cstdint>
#include <span>

#include "base/text.h"
#include "screen/keyboard.h"

// What a step does at a limit: wrap goes round to the other limit without a
// word; report shows and clears the limit messages.
struct AdjustLimits {
  bool wrap = false;
  bool report = false;
};
// Steps value for KeyUp and KeyDown by step, for KeyStepUp and KeyStepDown
// by the first multiple of step that is at least (max - min) div 10; other
// keys leave it. A step that would cross a limit lands on it (or, with wrap,
// goes round); landing on a limit beeps and, with report, shows "Adjustment
// At MAXIMUM Value." or "... MINIMUM Value." once. A step within the limits
// clears that message (with report).
void AdjustValue(KeyCode key, int min, int max, int step, AdjustLimits limits, int& value);
// AdjustValue by 1, without wrap, with the limit messages.
void StepValue(KeyCode key, int min, int max, int& value);

// n in decimal, right-aligned in width (0..10) characters, the rest filled
// with fill. A number with more digits than width keeps its lowest digits;
// a negative n counts as 0.
void FormatNumber(Text<10>& result, int n, int width, char fill);
// The three-character right-aligned form the alignment fields show.
Text<10> ThreeDigits(int n);

// sum := the byte that makes bytes start .. start + count - 1 of block add up
// to 0 modulo 256. The range must lie inside the block.
void BlockChecksum(std::span<const uint8_t> block, int start, int count, uint8_t& sum);
