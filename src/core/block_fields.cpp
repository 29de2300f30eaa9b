#include "core/block_fields.h"

#include <cstdio>
#include <functional>
#include <string>

#include "alignment/second_block_layout.h"
#include "alignment/threshold_text.h"
#include "radioinfo/band_limits.h"
#include "radiolink/radio_memory_map.h"

namespace {

constexpr size_t kLowPortValue = 0x1D;

std::string Fixed(double v, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

struct FieldOf {
  const char* name;
  const char* unit;
  size_t needs;  // bytes the field needs from the block's start
  std::function<std::string(const RecordBytes&)> value;
};

std::vector<FieldOf> FieldsOf(uint16_t address, size_t length) {
  const auto limit = [](bool second, double BandLimitValues::*member) {
    return [second, member](const RecordBytes& b) {
      return Fixed(DecodeBandLimits(b, second ? kSecondPairBit : 0).*member, 5);
    };
  };
  const auto byte = [](size_t offset) { return [offset](const RecordBytes& b) { return std::to_string(b[offset]); }; };
  const auto volts = [](int offset) {
    return [offset](const RecordBytes& b) { return Fixed(ThresholdVolts(b[static_cast<size_t>(offset)]), 2); };
  };
  if (address == kRadioIdentityBlock) {
    return {{"Serial Number", "", kRadioSerialNumberSize, [](const RecordBytes& b) {
               return EscapedSerial(RecordBytes(b.begin(), b.begin() + kRadioSerialNumberSize));
             }}};
  }
  if (address == kRadioLowPortBlock) return {{"Low-Port Modulation", "", kLowPortValue + 1, byte(kLowPortValue)}};
  if (address == kRadioBandVariantByte) {
    const size_t n = kBandLimitBlockLength;
    return {{"Tx Lower", "MHz", n, limit(false, &BandLimitValues::TxLower)},
            {"Tx Upper", "MHz", n, limit(false, &BandLimitValues::TxUpper)},
            {"Tx Lower (second pair)", "MHz", n, limit(true, &BandLimitValues::TxLower)},
            {"Tx Upper (second pair)", "MHz", n, limit(true, &BandLimitValues::TxUpper)},
            {"Rx Lower", "MHz", n, limit(false, &BandLimitValues::RxLower)},
            {"Rx Upper", "MHz", n, limit(false, &BandLimitValues::RxUpper)}};
  }
  // Any other block a write goes to is the second alignment block, wherever
  // the radio keeps it.
  if (length <= static_cast<size_t>(kSignalStrengthSetting)) return {};
  return {{"NICAD RX Threshold", "V", kNicadRxThreshold + 1u, volts(kNicadRxThreshold)},
          {"NICAD TX Threshold", "V", kNicadTxThreshold + 1u, volts(kNicadTxThreshold)},
          {"ALKLI RX Threshold", "V", kAlkalineRxThreshold + 1u, volts(kAlkalineRxThreshold)},
          {"ALKLI TX Threshold", "V", kAlkalineTxThreshold + 1u, volts(kAlkalineTxThreshold)},
          {"Signal Strength Setting", "", kSignalStrengthSetting + 1u, byte(kSignalStrengthSetting)}};
}

}  // namespace

std::vector<ChangedField> ChangedBlockFields(uint16_t address, const RecordBytes& before, const RecordBytes& after) {
  std::vector<ChangedField> changed;
  const size_t length = std::min(before.size(), after.size());
  for (const FieldOf& f : FieldsOf(address, length)) {
    if (length < f.needs) continue;
    const std::string was = f.value(before), now = f.value(after);
    if (was != now) changed.push_back({f.name, f.unit, was, now});
  }
  return changed;
}
