#include <iterator>
#include <string>

#include "alignment/alignment_block.h"
#include "alignment/alignment_screens.h"
#include "alignment/rssi_tuning.h"
#include "alignment/second_block_layout.h"
#include "files/texts.h"
#include "help/help_topics.h"
#include "help/radio_screen_keys.h"
#include "help/screen_print.h"
#include "radiolink/keying.h"
#include "radiolink/radio_blocks.h"
#include "radiolink/radio_commands.h"
#include "radiolink/radio_link_state.h"
#include "radiolink/radio_memory_map.h"
#include "radiolink/radio_pointers.h"
#include "radiolink/radio_readout.h"
#include "radiolink/radio_screen_visit.h"
#include "record/service_record.h"
#include "screen/color_scheme.h"
#include "screen/keyboard.h"
#include "screen/text_screen.h"
#include "ui/field_table.h"
#include "ui/level_bar.h"
#include "ui/menu_bar_numbers.h"
#include "ui/menu_bars.h"
#include "ui/number_field.h"
#include "ui/status_prompt.h"
#include "ui/value_adjust.h"

namespace {

constexpr int kValueField = 3;
constexpr int kBarRow = 6;
constexpr int kMaximum = 255;
constexpr int kSettingOffset = kSignalStrengthSetting;

//                             label              column row layout access
constexpr FieldRecord kRssiFields[] = {NumberField(TextId::field_rssi_adjustment, 30, 2, 2, 1),
                                       NumberField(TextId::field_value, 30, 9, 0, 1),
                                       NumberField(TextId::none, 40, 9, 0, 0)};

FieldTable RssiFields() { return FieldTable(std::begin(kRssiFields), std::end(kRssiFields)); }

struct RssiScreenState {
  FieldTable fields = RssiFields();
  RadioBlock block;
  uint16_t readingAddress = 0;  // A + 2: the radio's signal strength reading
  int reading = 0;
  // Everything of the opening read whole, and the radio tuned.
  bool opened = false;
  // The receive test frequency lies outside what this radio can be tuned to.
  bool outOfBand = false;
};

std::span<uint8_t> Block() { return gAlignment.AlignmentBlock; }

bool Ok() { return gBusStatusVariable == BusOk; }

// Opening steps 4 to 7: the reading's address and the reading, the block,
// and the radio tuned to the receive test frequency, shown on row 14.
bool OpenRssi(RssiScreenState& s) {
  s.opened = false;
  s.block.ReadWhole = false;
  if (!LocateSignalReading(s.readingAddress)) return false;
  uint8_t r = 0;
  (void)ReadRadioByte(r, s.readingAddress);
  if (!Ok()) return false;
  s.reading = r;
  if (!LocateSecondBlock(s.block) || !ReadAlignmentBlock(s.block, Block())) return false;
  gAlignment.AlignmentBlock[kSettingOffset] = r;
  s.fields[kValueField - 1].Value = ThreeDigits(r);
  DrawFields(s.fields, 1, 3, false);
  uint16_t n = 0;
  double mhz = 0;
  const char* label = "";
  if (!gRadioReadout.PointersValid || !ReceiveTestChannel(n, mhz, label, s.outOfBand)) return false;
  if (!RadioVisitAllowsWrite() || !UseScratchChannel(n)) return false;
  DrawLevelBarAt(true, 0, kMaximum, r);
  MoveCursor(25, 14);
  SetColors(gColors.NormalColor, gColors.BackgroundColor);
  WriteText(std::string(Say(TextId::test_frequency)) + label + " MHz");
  s.opened = true;
  return true;
}

// Up: the radio's reading now, plus one, stored with the block's checksum.
void StoreReadingPlusOne(RssiScreenState& s) {
  if (!s.opened && !OpenRssi(s)) {
    // A reading taken off the test frequency would be stored as a wrong setting.
    if (!s.outOfBand && !s.block.PointerRefused) RefuseUnreadBlock(gBusStatusVariable);
    return;
  }
  uint8_t fresh = 0;
  (void)ReadRadioByte(fresh, s.readingAddress);
  if (!Ok()) {
    RefuseUnreadBlock(gBusStatusVariable);
    return;
  }
  int n = fresh;
  StepValue(KeyUp, 0, kMaximum, n);
  const StatusNumber limit = LimitReachedStatus();
  gAlignment.AlignmentBlock[kSettingOffset] = static_cast<uint8_t>(n);
  const bool written = WriteAlignmentByte(s.block, Block(), kSettingOffset);
  if (written) ShowAlignmentRecorded();
  if (written) ShowLimitAgain(limit);
  if (!written) TakeBackUnwritten(s.block, Block(), kSettingOffset);
  n = gAlignment.AlignmentBlock[kSettingOffset];
  s.fields[kValueField - 1].Value = ThreeDigits(n);
  s.reading = n;
  DrawFields(s.fields, kValueField, kValueField, true);
  DrawLevelBarAt(false, 0, kMaximum, n);
}

}  // namespace

void RssiScreen(MenuBarNumber callerBar) {
  KeyCode& key = gKeyboard.CurrentKey;
  ForgetScreenKeying();
  RssiScreenState s;
  PathText saved;
  EnterScreen(saved, Say(TextId::path_rssi), kRssiBar);

  RadioScreenVisit visit(LinkOpening::StopFirst);
  visit.SettleWith([&s] { return SettleAlignmentBlock(s.block, Block()); }, kAlignmentBlockSize,
                   [&s] { return OpenWriteOf(s.block, "2nd Alignment"); });
  visit.Run([&] {
    if (!OpenRssi(s)) {
      // Whatever was read stays on screen; the bus error stays on the status line.
      s.fields[kValueField - 1].Value = ThreeDigits(s.reading);
      DrawFields(s.fields, 1, 3, false);
      DrawLevelBarAt(true, 0, kMaximum, s.reading);
    }
    if (s.block.ReadWhole && !s.block.ChecksumMatches) TellBlockApart();

    FieldRecord& value = s.fields[kValueField - 1];
    while (key != KeyLeave) {
      uint8_t typed = static_cast<uint8_t>(s.reading);
      const ValueText before = value.Value;
      bool accept = true;
      EditNumberField(s.fields, kValueField, 0, kMaximum, typed, key, accept, kBarRow);
      if (!(value.Value == before)) {
        // A typed number is not a reading: the field shows the reading again.
        value.Value = ThreeDigits(s.reading);
        DrawFields(s.fields, kValueField, kValueField, true);
        DrawLevelBarAt(false, 0, kMaximum, s.reading);
      }
      switch (key) {
        case KeyUp:
          StoreReadingPlusOne(s);
          break;
        case KeyEnter:
        case KeyNone:
          break;
        case KeyF5:
          PrintScreenPage(kRssiBar);
          break;
        default:
          RadioScreenSharedKey(key, kRssiHelpTopic, kRssiBar);
          break;
      }
    }
  });
  LeaveScreen(saved, callerBar);
}
