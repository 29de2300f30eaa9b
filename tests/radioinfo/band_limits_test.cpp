/*
 * Checks the arithmetic between band limits in MHz, as typed or shown, and the 16-bit counts of 5
 * kHz steps above a base frequency that the block stores. Typed text becomes a step count by
 * rounding, and decoding goes the other way, from block words to MHz. Stepping works on the MHz
 * value itself, so a remainder smaller than one step survives until a conversion to steps rounds
 * it away. No radio is needed, since the block is an array filled by the test.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "radioinfo/band_limits.h"
#include "radioinfo/frequency_text.h"

namespace {

TEST(FrequencyText, FiveDecimalsWithoutLeadingBlanks) {
  const struct { double mhz; const char* text; } cases[] = {
      {136.025, "136.02500"}, {0.0, "0.00000"}, {48.2, "48.20000"},
      {136.0062, "136.00620"}, {1966.05, "1966.05000"}, {450.0000049, "450.00000"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatFrequency(c.mhz).str(), c.text) << c.mhz;
}

TEST(FrequencyText, ReadsOnlyWholeNumbers) {
  const struct { const char* text; bool ok; double mhz; } cases[] = {
      {"136.02500", true, 136.025}, {"  150.5", true, 150.5}, {"150.5    ", true, 150.5},
      {"+12", true, 12.0},          {"-3.5", true, -3.5},     {"1.5E2", true, 150.0},
      {"150", true, 150.0},         {"150.", true, 150.0},
      {"", false, 0},       {"         ", false, 0}, {"136.025MHz", false, 0}, {"13 6", false, 0},
      {".", false, 0},      {"-", false, 0},         {"1e", false, 0},         {"inf", false, 0},
      {"nan", false, 0},    {"0x10", false, 0},      {"1e999", false, 0},      {"1,5", false, 0},
  };
  for (const auto& c : cases) {
    // Starting from -1 proves that refused text sets the result to 0 instead of leaving it
    // untouched.
    double mhz = -1;
    EXPECT_EQ(ReadFrequency(c.text, mhz), c.ok) << '"' << c.text << '"';
    EXPECT_DOUBLE_EQ(mhz, c.mhz) << '"' << c.text << '"';
  }
}

TEST(BandLimits, StepKeepsTheOddRemainderAndClamps) {
  const double base = 136.0;
  const struct { double f; bool up; double expected; } cases[] = {
      {base + 0.0012, true, base + 0.0062},    // the remainder stays
      {base + 0.0062, false, base + 0.0012},
      {base + 0.0049, false, base},            // within 5 kHz of the base
      {base + 0.005, false, base},
      {base - 3.0, false, base},               // below the base
      {base + 327.672, true, base + 327.675},  // the top of the word
      {base + 327.675, true, base + 327.675},
      {base + 400.0, true, base + 327.675},
      {base + 2200.0, true, base + 2200.0},    // too far to step: unchanged
      {base - 2200.0, false, base - 2200.0},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(StepFrequency(c.f, base, c.up), c.expected, 1e-9) << c.f << (c.up ? " up" : " down");
  }
  // The kept remainder must also survive formatting: 136.0012 plus 0.005 shows as 136.00620, not
  // as a multiple of the step.
  EXPECT_EQ(FormatFrequency(StepFrequency(base + 0.0012, base, true)).str(), "136.00620");
}

TEST(BandLimits, FieldTextToStepCount) {
  const double base = 136.0;
  // The range is judged after rounding: 135.998 is -0.4 steps and becomes 0, while 135.997 is -0.6
  // steps and falls below the base. At the top, 463.675 gives 65535, the largest word, and 463.68
  // would need 65536.
  const struct { const char* text; LimitTextCheck check; uint16_t steps; } cases[] = {
      {"136.00000", LimitTextCheck::Ok, 0},
      {"136.02500", LimitTextCheck::Ok, 5},
      {"136.00620", LimitTextCheck::Ok, 1},      // rounded to the nearest step
      {"136.00750", LimitTextCheck::Ok, 2},      // a half step rounds up
      {"135.99800", LimitTextCheck::Ok, 0},      // rounds to the base itself
      {"463.67500", LimitTextCheck::Ok, 65535},
      {"135.99700", LimitTextCheck::OutOfRange, 0},
      {"463.68000", LimitTextCheck::OutOfRange, 0},
      {"0", LimitTextCheck::OutOfRange, 0},
      {"1e300", LimitTextCheck::OutOfRange, 0},
      {"ABC", LimitTextCheck::NotANumber, 0},
      {"", LimitTextCheck::NotANumber, 0},
  };
  for (const auto& c : cases) {
    uint16_t steps = 0;
    EXPECT_EQ(LimitSteps(c.text, base, steps), c.check) << c.text;
    if (c.check == LimitTextCheck::Ok) {
      EXPECT_EQ(steps, c.steps) << c.text;
    }
  }
}

TEST(BandLimits, DecodesTheSelectedPair) {
  std::array<uint8_t, kBandLimitBlockLength> block{};
  // The base counts in 25 kHz units, unlike the limits: 5440 * 0.025 = 136.
  StoreBlockWord(block, kBaseFrequencyOffset, 5440);  // 136 MHz
  StoreBlockWord(block, kFirstTxPairOffset, 10);
  StoreBlockWord(block, kFirstTxPairOffset + 2, 20);
  StoreBlockWord(block, kSecondTxPairOffset, 30);
  StoreBlockWord(block, kSecondTxPairOffset + 2, 40);
  // Two different bytes make a swapped order visible: 0x0102 is 258 steps, whereas 0x0201 would be
  // 513.
  StoreBlockWord(block, kRxLowerOffset, 0x0102);
  StoreBlockWord(block, kRxUpperOffset, 0xFFFF);
  EXPECT_EQ(block[kRxLowerOffset], 0x01);  // high byte first
  EXPECT_EQ(block[kRxLowerOffset + 1], 0x02);

  // 0xBF sets every bit except bit 6 and 0x40 sets bit 6 alone, so the two calls show that this
  // bit picks the transmit pair.
  const BandLimitValues first = DecodeBandLimits(block, 0xBF);  // bit 6 clear
  EXPECT_DOUBLE_EQ(first.Base, 136.0);
  EXPECT_NEAR(first.TxLower, 136.05, 1e-9);
  EXPECT_NEAR(first.TxUpper, 136.10, 1e-9);
  EXPECT_NEAR(first.RxLower, 136.0 + 258 * 0.005, 1e-9);
  EXPECT_NEAR(first.RxUpper, 136.0 + 327.675, 1e-9);
  const BandLimitValues second = DecodeBandLimits(block, 0x40);
  EXPECT_NEAR(second.TxLower, 136.15, 1e-9);
  EXPECT_NEAR(second.TxUpper, 136.20, 1e-9);
}

}  // namespace
