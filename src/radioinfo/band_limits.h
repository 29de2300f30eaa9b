// The band-limit block of radio memory as the bandwidth screen sees it: the
// base frequency in 25 kHz steps and the transmit and receive limits as
// 5 kHz steps above it, all 16-bit and high byte first.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

constexpr int kBandLimitBlockLength = 44;

// Offsets in the block.
constexpr int kBaseFrequencyOffset = 2;
constexpr int kFirstTxPairOffset = 4;   // lower, then upper
constexpr int kSecondTxPairOffset = 8;  // lower, then upper
constexpr int kRxLowerOffset = 12;
constexpr int kRxUpperOffset = 14;

// The radio's pair selector byte; its bit 6 picks the second transmit pair.
constexpr uint16_t kRadioPairSelector = 0x0004;
constexpr uint8_t kSecondPairBit = 0x40;

constexpr double kBaseStepMhz = 0.025;
constexpr double kLimitStepMhz = 0.005;
// The highest limit offset a 16-bit word holds: 65535 steps of 5 kHz, in Hz.
constexpr int32_t kMaxLimitOffsetHz = 327675000;

struct BandLimitValues {
  double Base = 0, TxLower = 0, TxUpper = 0, RxLower = 0, RxUpper = 0;  // MHz
};

// Offset of the transmit pair the selector byte picks.
int TxPairOffset(uint8_t pairSelector);

uint16_t BlockWord(std::span<const uint8_t> block, int offset);
void StoreBlockWord(std::span<uint8_t> block, int offset, uint16_t value);

// The base and the four limits in MHz, with the transmit pair the selector picks.
BandLimitValues DecodeBandLimits(std::span<const uint8_t> block, uint8_t pairSelector);

// f moved 5 kHz up or down, keeping its offset from the base apart from
// the step: down never goes below the base, up never above base +
// 327.675 MHz. An offset of more than 2^31 - 1 Hz leaves f as it is.
double StepFrequency(double f, double base, bool up);

enum class LimitTextCheck { Ok, NotANumber, OutOfRange };
// The 5 kHz step count a field's text stands for, rounded to the nearest
// step. NotANumber when the text is not a number; OutOfRange when the
// rounded count is below 0 (under the base) or above 65535.
LimitTextCheck LimitSteps(std::string_view text, double base, uint16_t& steps);
