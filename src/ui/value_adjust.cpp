/*
 * Holds small number helpers: stepping a value between limits with status messages and beeps,
 * writing a number into a fixed-width field, and working out a block's closing checksum byte.
 */
#include "ui/value_adjust.h"

#include "ui/status_prompt.h"

namespace {

constexpr StatusNumber kAtMinimumStatus{12};
constexpr StatusNumber kAtMaximumStatus{13};

}  // namespace

void AdjustValue(KeyCode key, int min, int max, int step, AdjustLimits limits, int& value) {
  const bool wrap = limits.wrap, report = limits.report;
  int s = step;
  if (key == KeyStepUp || key == KeyStepDown) {
    // A large step covers about a tenth of the range; a step of 0 cannot grow.
    while (step > 0 && s < (max - min) / 10) s += step;
  }
  if (key == KeyUp || key == KeyStepUp) {
    // Reaching the limit exactly is an ordinary step: with s = 25 and max = 255, 230 becomes 255
    // without a beep, while 240 is set to 255 with one, or to min with wrap.
    if (max - s >= value) {
      if (report) ShowStatusOnce(Blink::No, ClearAfter::No, kNoStatus);
      value += s;
    } else if (wrap) {
      value = min;
    } else {
      value = max;
      if (report) ShowStatusOnce(Blink::No, ClearAfter::No, kAtMaximumStatus);
      Beep();
    }
  } else if (key == KeyDown || key == KeyStepDown) {
    if (min + s <= value) {
      if (report) ShowStatusOnce(Blink::No, ClearAfter::No, kNoStatus);
      value -= s;
    } else if (wrap) {
      value = max;
    } else {
      value = min;
      if (report) ShowStatusOnce(Blink::No, ClearAfter::No, kAtMinimumStatus);
      Beep();
    }
  }
}

void StepValue(KeyCode key, int min, int max, int& value) { AdjustValue(key, min, max, 1, {.report = true}, value); }

void FormatNumber(Text<10>& result, int n, int width, char fill) {
  if (width < 0) width = 0;
  if (width > 10) width = 10;
  if (n < 0) n = 0;
  Text<10> t;
  for (int i = 0; i < width; ++i) t.Append(fill);
  for (int pos = width; pos > 0;) {
    t[static_cast<size_t>(pos - 1)] = static_cast<char>('0' + n % 10);
    n /= 10;
    --pos;
    // Tested after a digit is written, so 0 still shows as one digit. In width 3, 7 gives two
    // fills and a 7, and 1234 gives 234.
    if (n == 0) break;
  }
  result = t;
}

Text<10> ThreeDigits(int n) {
  Text<10> t;
  FormatNumber(t, n, 3, ' ');
  return t;
}

void BlockChecksum(std::span<const uint8_t> block, int start, int count, uint8_t& sum) {
  unsigned total = 0;
  for (int i = start; i < start + count; ++i) total += block[static_cast<size_t>(i)];
  // A total of 600 leaves 88, so the byte is 168 and the sum 768, three times 256. The outer % 256
  // turns 256 into 0 when the total already divides evenly.
  sum = static_cast<uint8_t>((256 - total % 256) % 256);
}
