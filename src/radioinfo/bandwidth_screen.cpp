#include "radioinfo/bandwidth_screen.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <utility>
#include <cstdint>
#include <iterator>
#include <string>

#include "files/texts.h"
#include "help/radio_screen_keys.h"
#include "help/screen_print.h"
#include "files/model_info.h"
#include "radioinfo/band_limits.h"
#include "radioinfo/block_programming.h"
#include "radioinfo/frequency_text.h"
#include "radioinfo/radio_info_fields.h"
#include "radiolink/bus_transaction.h"
#include "radiolink/radio_blocks.h"
#include "radiolink/radio_commands.h"
#include "radiolink/radio_link_state.h"
#include "radiolink/radio_memory_map.h"
#include "radiolink/radio_screen_visit.h"
#include "screen/keyboard.h"
#include "ui/field_table.h"
#include "ui/menu_bars.h"
#include "ui/popups.h"
#include "ui/message_tables.h"
#include "ui/status_prompt.h"

namespace {

constexpr int kFieldCount = 7;
constexpr int kTxLowerField = 3, kTxUpperField = 4, kRxLowerField = 5, kRxUpperField = 6;
// The texts shown when the screen opens are cut to this many characters.
constexpr size_t kOpeningTextLength = 9;
constexpr PopupNumber kBusFailurePopup{58};
constexpr StatusNumber kNotValidStatus{20};
constexpr StatusNumber kOutOfRangeStatus{16};

struct BandwidthState {
  RadioBlockImage Image = MakeBlockImage(kRadioBandVariantByte, kBandLimitBlockLength);
  uint8_t PairSelector = 0;
  double Base = 0;  // MHz
};

// A one-character blank label moves the receive values under the centred
// transmit values.
//                                              label              column row layout access typeIn
constexpr FieldRecord kBandwidthFields[kFieldCount] = {kRadioInfoHeading,
                                                       InfoField(TextId::field_tx_bandwidth, 20, 11, 0, 1, false),
                                                       InfoField(TextId::field_lower, 40, 9, 2, 0, true),
                                                       InfoField(TextId::field_upper, 60, 9, 2, 0, true),
                                                       InfoField(TextId::none, 37, 12, 0, 0, true),
                                                       InfoField(TextId::none, 57, 12, 0, 0, true),
                                                       InfoField(TextId::field_rx_bandwidth, 20, 12, 0, 1, false)};

FieldTable BandwidthFields() { return FieldTable(std::begin(kBandwidthFields), std::end(kBandwidthFields)); }

FieldRecord& FieldAt(FieldTable& t, int i) { return t[static_cast<size_t>(i - 1)]; }

// The block and the pair selector. False when either read failed; the first
// failure is then shown again, as a later read that went through cleared it.
bool ReadBandLimits(BandwidthState& s) {
  ReadBlockImage(s.Image);
  const BusStatus blockStatus = gBusStatusVariable;
  const BusStatus selectorStatus = ReadRadioByte(s.PairSelector, kRadioPairSelector);
  if (blockStatus != BusOk) {
    RestoreBusStatus(blockStatus);
    ReportBusError(blockStatus);
  }
  s.Image.ReadOk = blockStatus == BusOk && selectorStatus == BusOk;
  s.Base = BlockWord(s.Image.Block, kBaseFrequencyOffset) * kBaseStepMhz;
  return s.Image.ReadOk;
}

void ShowBandLimits(const BandwidthState& s, FieldTable& fields, bool redraw) {
  const BandLimitValues v = DecodeBandLimits(s.Image.Block, s.PairSelector);
  const std::array<std::pair<int, double>, 4> values = {
      {{kTxLowerField, v.TxLower}, {kTxUpperField, v.TxUpper}, {kRxLowerField, v.RxLower}, {kRxUpperField, v.RxUpper}}};
  for (const auto& [i, mhz] : values) {
    const FieldRecord before = FieldAt(fields, i);
    // Limits not read are left blank, as wide as read ones so that both
    // columns stay in line: a zero would be a limit the radio never held.
    ValueText text = s.Image.ReadOk ? FormatFrequency(mhz) : ValueText(std::string(kOpeningTextLength, ' '));
    text.Truncate(kOpeningTextLength);
    FieldAt(fields, i).Value = text;
    if (redraw) RedrawFieldValue(fields, i, before);
  }
}

// A limit in kHz: the base word's 25 kHz steps and the limit's 5 kHz steps.
long LimitKhz(const BandwidthState& s, uint16_t steps) {
  return 25L * BlockWord(s.Image.Block, kBaseFrequencyOffset) + 5L * steps;
}

// Lower and upper lie inside one of the model's frequency ranges from the
// model definitions; a model without any (none identified) leaves only the
// order of the two to check. The range to tell otherwise (MHz): the one that
// holds lower, else the model's first.
bool InsideModelRange(long lowerKhz, long upperKhz, double& low, double& high) {
  bool anyRange = false, told = false;
  for (const FrequencyPair& p : gModel.ModelInfo.FrequencyLimits) {
    const long lower = std::lround(p.lower * 1000.0), upper = std::lround(p.upper * 1000.0);
    if (upper <= 0 || lower > upper) continue;
    const bool holdsLower = lowerKhz >= lower && lowerKhz <= upper;
    if (!anyRange || (holdsLower && !told)) {
      told = holdsLower;
      low = p.lower;
      high = p.upper;
    }
    anyRange = true;
    if (lowerKhz >= lower && upperKhz <= upper) return true;
  }
  return !anyRange;
}

std::string LimitName(int field) {
  switch (field) {
    case kTxLowerField: return std::string(Say(TextId::bandwidth_tx_lower));
    case kTxUpperField: return std::string(Say(TextId::bandwidth_tx_upper));
    case kRxLowerField: return std::string(Say(TextId::bandwidth_rx_lower));
    default: return std::string(Say(TextId::bandwidth_rx_upper));
  }
}

std::string Mhz(double mhz) {
  char text[24];
  std::snprintf(text, sizeof text, "%.4f", mhz);
  return text;
}

// " Tx Upper: 403.0000 To 470.0000 MHz."
std::string RangeLine(int field, double low, double high) {
  return " " + LimitName(field) + ": " + Mhz(low) + std::string(Say(TextId::bandwidth_range_to)) + Mhz(high) + " MHz.";
}

// The step count of every edited field, in the order the block is filled;
// false after telling the technician which field cannot be programmed and
// why: one that is not a number, out of the block's reach, above its upper
// limit (a lower limit) or outside the model's range.
bool CheckLimitFields(const BandwidthState& s, FieldTable& fields, int& current,
                      std::array<uint16_t, kFieldCount + 1>& steps) {
  const auto refuse = [&current](int field, StatusNumber status, const std::string& why) {
    ShowStatusLines(LineText(StatusMessage(status).Line1), LineText(why), Blink::No, ClearAfter::No);
    Beep();
    current = field;
    return false;
  };
  for (int i : {kRxLowerField, kRxUpperField, kTxLowerField, kTxUpperField}) {
    const LimitTextCheck check = LimitSteps(FieldAt(fields, i).Value.view(), s.Base, steps[static_cast<size_t>(i)]);
    if (check == LimitTextCheck::Ok) continue;
    if (check == LimitTextCheck::NotANumber) {
      return refuse(i, kNotValidStatus, " " + LimitName(i) + std::string(Say(TextId::bandwidth_enter_mhz)));
    }
    return refuse(i, kOutOfRangeStatus, RangeLine(i, s.Base, s.Base + 65535 * kLimitStepMhz));
  }
  for (const auto& [lower, upper] : {std::pair{kRxLowerField, kRxUpperField}, std::pair{kTxLowerField, kTxUpperField}}) {
    const long lowerKhz = LimitKhz(s, steps[static_cast<size_t>(lower)]);
    const long upperKhz = LimitKhz(s, steps[static_cast<size_t>(upper)]);
    if (lowerKhz > upperKhz) {
      return refuse(lower, kOutOfRangeStatus,
                    " " + LimitName(lower) + std::string(Say(TextId::bandwidth_above)) + LimitName(upper) + ".");
    }
    double low = 0, high = 0;
    if (!InsideModelRange(lowerKhz, upperKhz, low, high)) {
      double ignored = 0;
      const int field = InsideModelRange(lowerKhz, lowerKhz, ignored, ignored) ? upper : lower;
      return refuse(field, kOutOfRangeStatus, RangeLine(field, low, high));
    }
  }
  return true;
}

void ProgramBandLimits(RadioScreenVisit& visit, BandwidthState& s, FieldTable& fields, int& current) {
  if (!s.Image.ReadOk) {
    Beep();
    const bool readOk = ReadBandLimits(s);
    if (readOk) ShowBandLimits(s, fields, true);
    ShowReadAgainStatus(readOk);
    return;
  }
  std::array<uint16_t, kFieldCount + 1> steps{};
  if (!CheckLimitFields(s, fields, current, steps)) return;

  uint8_t selector = 0;
  if (ReadRadioByte(selector, kRadioPairSelector) != BusOk) {
    ShowPopupMessage(kBusFailurePopup, PopupContinue);
    return;
  }
  std::vector<uint8_t> block = s.Image.Block;
  const int pair = TxPairOffset(selector);
  StoreBlockWord(block, kRxLowerOffset, steps[kRxLowerField]);
  StoreBlockWord(block, kRxUpperOffset, steps[kRxUpperField]);
  StoreBlockWord(block, pair, steps[kTxLowerField]);
  StoreBlockWord(block, pair + 2, steps[kTxUpperField]);

  if (!MayProgramOver(s.Image)) return;
  if (!s.Image.Archived) {
    std::array<uint8_t, kRadioSerialNumberSize> serial{};
    if (ReadRadioBlock(serial, static_cast<int16_t>(serial.size()), kRadioIdentityBlock) != BusOk) {
      ShowPopupMessage(kBusFailurePopup, PopupContinue);
      return;
    }
    if (!ArchiveBlockAsRead(s.Image, std::string(serial.begin(), serial.end()))) return;
  }
  if (WriteAndVerifyBlock(s.Image, block)) {
    s.Image.Block = block;
  } else {
    // Not left apart until the screen is left: the radio may be unplugged
    // as soon as the technician reads that it was not programmed.
    visit.SettleNow();
  }
}

}  // namespace

void BandwidthScreen(MenuBarNumber callerBar) {
  StopTxTimer();
  FieldTable fields = BandwidthFields();
  int current = kTxLowerField;
  PathText saved;
  EnterScreen(saved, Say(TextId::path_bandwidth), kRadioInfoBar);

  BandwidthState s;
  RadioScreenVisit visit(LinkOpening::RadioSpeedFirst);
  visit.SettleWith([&s] { return SettleBlockImage(s.Image); }, kBandLimitBlockLength,
                   [&s] { return OpenWriteOf(s.Image, "Band Limits"); });
  visit.Run([&] {
    ReadBandLimits(s);
    ShowBandLimits(s, fields, false);
    DrawFields(fields, 1, kFieldCount, false);
    if (s.Image.ReadOk && !s.Image.ChecksumMatches) TellBlockApart();
    // The field entry shows its prompt only when it differs from the last one a
    // field showed, which may be from another screen with a menu prompt since.
    ShowPrompt(kAdjustValuePrompt);

    KeyCode& key = gKeyboard.CurrentKey;
    while (key != KeyLeave) {
      const int edited = current;
      FieldRecord& field = FieldAt(fields, edited);
      const FieldRecord shown = field;
      // Typed text counts only once Enter, Tab or Shift-Tab accepts it.
      ValueText text = field.Value;
      EditField(fields, edited, key, text);
      switch (key) {
        case KeyUp:
        case KeyDown: {
        if (!s.Image.ReadOk) {  // nothing to step from
          Beep();
          ShowReadAgainStatus(false);
          break;
        }
          double f = 0;
          ReadFrequency(field.Value.view(), f);
          field.Value = FormatFrequency(StepFrequency(f, s.Base, key == KeyUp));
          break;
        }
        case KeyEnter:
        case KeyTab:
          field.Value = text;
          NextField(fields, current, kFieldCount);
          break;
        case KeyShiftTab:
          field.Value = text;
          PreviousField(fields, current, kFieldCount);
          break;
        case KeyF5:
          PrintScreenPage(kRadioInfoBar);
          break;
        case KeyF8:
          ProgramBandLimits(visit, s, fields, current);
          break;
        default:
          RadioScreenSharedKey(key, kRadioInfoHelpTopic, kRadioInfoBar);
          break;
      }
      // The editor leaves its own copy on the screen; show what was accepted.
      if (key != KeyLeave) RedrawFieldValue(fields, edited, shown);
    }
  });
  LeaveScreen(saved, callerBar);
}
