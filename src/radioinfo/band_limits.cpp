/*
 * Converts the 16-bit words of the band-limit block to MHz and steps or parses one limit at a
 * time. The base word is decoded first because the four limits are counts above it. Stepping and
 * parsing round the distance from the base to whole hertz, which keeps binary fraction errors out
 * of the step arithmetic.
 */
#include "radioinfo/band_limits.h"

#include <cmath>

#include "radioinfo/frequency_text.h"

int TxPairOffset(uint8_t pairSelector) {
  return (pairSelector & kSecondPairBit) != 0 ? kSecondTxPairOffset : kFirstTxPairOffset;
}

// offset + 1 must lie inside the block; the span index does not check it.
uint16_t BlockWord(std::span<const uint8_t> block, int offset) {
  const size_t at = static_cast<size_t>(offset);
  return static_cast<uint16_t>(block[at] << 8 | block[at + 1]);
}

void StoreBlockWord(std::span<uint8_t> block, int offset, uint16_t value) {
  const size_t at = static_cast<size_t>(offset);
  block[at] = static_cast<uint8_t>(value >> 8);
  block[at + 1] = static_cast<uint8_t>(value & 0xFF);
}

BandLimitValues DecodeBandLimits(std::span<const uint8_t> block, uint8_t pairSelector) {
  BandLimitValues v;
  v.Base = BlockWord(block, kBaseFrequencyOffset) * kBaseStepMhz;
  auto limit = [&](int offset) { return v.Base + BlockWord(block, offset) * kLimitStepMhz; };
  const int pair = TxPairOffset(pairSelector);
  v.TxLower = limit(pair);
  v.TxUpper = limit(pair + 2);
  v.RxLower = limit(kRxLowerOffset);
  v.RxUpper = limit(kRxUpperOffset);
  return v;
}

double StepFrequency(double f, double base, bool up) {
  const double d = (f - base) * 1000000.0;
  // Written as a negated test so that NaN also returns here, before llround.
  if (!(std::fabs(d) <= 2147483647.0)) return f;
  int64_t n = std::llround(d);
  if (up) {
    // An offset between steps survives: 136.0025 over 136.0 is 2500 Hz and becomes 7500, giving
    // 136.0075.
    n += 5000;
    if (n > kMaxLimitOffsetHz) n = kMaxLimitOffsetHz;
  } else {
    n -= 5000;
    if (n < 0) n = 0;
  }
  return base + static_cast<double>(n) / 1000000.0;
}

LimitTextCheck LimitSteps(std::string_view text, double base, uint16_t& steps) {
  double f = 0;
  if (!ReadFrequency(text, f)) return LimitTextCheck::NotANumber;
  // To the hertz first, so that a typed half step (136.0075 over 136.0)
  // rounds up as the decimal text says, not by the binary fraction's error.
  const double hz = std::round((f - base) * 1000000.0);
  if (!(hz >= -2500.0 && hz < 65535.5 * 5000.0)) return LimitTextCheck::OutOfRange;
  const double n = std::round(hz / 5000.0);
  // round goes away from zero at a half: -2500 Hz gives -1 and is refused, -2499 Hz gives zero
  // steps.
  if (n < 0.0 || n > 65535.0) return LimitTextCheck::OutOfRange;
  steps = static_cast<uint16_t>(n);
  return LimitTextCheck::Ok;
}
