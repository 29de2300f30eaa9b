/*
 * Reports which named fields of a radio memory block differ between two copies of it. The block's
 * address selects a list of fields, each with a function that decodes its value from the bytes as
 * text. Both copies go through the same function, and a field whose two texts differ is returned
 * with its old and new value. Bytes that no field covers are not reported.
 */
#include "core/block_fields.h"

#include <cstdio>
#include <functional>
#include <string>

#include "alignment/second_block_layout.h"
#include "files/texts.h"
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
  TextId name;
  const char* unit;
  // The highest offset read plus one: the low port at 0x1D needs 30 bytes.
  size_t needs;  // bytes the field needs from the block's start
  std::function<std::string(const RecordBytes&)> value;
};

// The returned functions hold their offsets and members by value, so they outlive this call.
std::vector<FieldOf> FieldsOf(uint16_t address, size_t length) {
  const auto limit = [](bool second, double BandLimitValues::*member) {
    return [second, member](const RecordBytes& b) {
      return Fixed(DecodeBandLimits(b, second ? kSecondPairBit : 0).*member, 5);
    };
  };
  const auto byte = [](size_t offset) { return [offset](const RecordBytes& b) { return std::to_string(b[offset]); }; };
  // One raw step is about 0.055 V, so two decimals keep neighbours apart: 157 gives 8.58 and 158
  // gives 8.63, where one decimal would show 8.6 for both.
  const auto volts = [](int offset) {
    return [offset](const RecordBytes& b) { return Fixed(ThresholdVolts(b[static_cast<size_t>(offset)]), 2); };
  };
  if (address == kRadioIdentityBlock) {
    return {{TextId::sheet_field_serial_number, "", kRadioSerialNumberSize, [](const RecordBytes& b) {
               return EscapedSerial(RecordBytes(b.begin(), b.begin() + kRadioSerialNumberSize));
             }}};
  }
  if (address == kRadioLowPortBlock) return {{TextId::sheet_field_low_port, "", kLowPortValue + 1, byte(kLowPortValue)}};
  if (address == kRadioBandVariantByte) {
    const size_t n = kBandLimitBlockLength;
    return {{TextId::sheet_field_tx_lower, "MHz", n, limit(false, &BandLimitValues::TxLower)},
            {TextId::sheet_field_tx_upper, "MHz", n, limit(false, &BandLimitValues::TxUpper)},
            {TextId::sheet_field_tx_lower_second, "MHz", n, limit(true, &BandLimitValues::TxLower)},
            {TextId::sheet_field_tx_upper_second, "MHz", n, limit(true, &BandLimitValues::TxUpper)},
            {TextId::sheet_field_rx_lower, "MHz", n, limit(false, &BandLimitValues::RxLower)},
            {TextId::sheet_field_rx_upper, "MHz", n, limit(false, &BandLimitValues::RxUpper)}};
  }
  // Any other block a write goes to is the second alignment block, wherever
  // the radio keeps it.
  if (length <= static_cast<size_t>(kSignalStrengthSetting)) return {};
  // Reached only when the block extends past the signal strength offset; a shorter one yields no
  // fields.
  return {{TextId::sheet_field_nicad_rx, "V", kNicadRxThreshold + 1u, volts(kNicadRxThreshold)},
          {TextId::sheet_field_nicad_tx, "V", kNicadTxThreshold + 1u, volts(kNicadTxThreshold)},
          {TextId::sheet_field_alkaline_rx, "V", kAlkalineRxThreshold + 1u, volts(kAlkalineRxThreshold)},
          {TextId::sheet_field_alkaline_tx, "V", kAlkalineTxThreshold + 1u, volts(kAlkalineTxThreshold)},
          {TextId::sheet_field_signal_strength, "", kSignalStrengthSetting + 1u, byte(kSignalStrengthSetting)}};
}

}  // namespace

std::vector<ChangedField> ChangedBlockFields(uint16_t address, const RecordBytes& before, const RecordBytes& after) {
  std::vector<ChangedField> changed;
  // Only bytes present in both copies can be compared; a field reaching past the shorter one is
  // skipped.
  const size_t length = std::min(before.size(), after.size());
  for (const FieldOf& f : FieldsOf(address, length)) {
    if (length < f.needs) continue;
    // The texts are compared, not the raw bytes, so a difference lost in rounding does not count
    // as a change.
    const std::string was = f.value(before), now = f.value(after);
    // Other programs read the English name; the job sheet shows the label.
    if (was != now) changed.push_back({std::string(SayIn(kEnglishLanguage, f.name)), f.unit, was, now, f.name});
  }
  return changed;
}
