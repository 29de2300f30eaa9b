/*
 * Lets the technician step the four battery thresholds by hand, writing each step to the radio at
 * once instead of on leaving. The block is read on entry and, if that fails, again when a step key
 * is pressed; until a read succeeds nothing is stepped or written. Field numbers start at 1 and
 * tie together the field table, the selected field and the block offsets.
 * gAlignment.AlignmentBlock holds the values, and the fields and the level bar are redrawn from it
 * after each step.
 */
#include <iterator>

#include "alignment/alignment_block.h"
#include "alignment/alignment_screens.h"
#include "alignment/second_block_layout.h"
#include "alignment/threshold_text.h"
#include "files/texts.h"
#include "help/help_topics.h"
#include "help/radio_screen_keys.h"
#include "help/screen_print.h"
#include "radiolink/keying.h"
#include "radiolink/radio_blocks.h"
#include "radiolink/radio_commands.h"
#include "radiolink/radio_screen_visit.h"
#include "record/service_record.h"
#include "screen/keyboard.h"
#include "ui/field_table.h"
#include "ui/level_bar.h"
#include "ui/menu_bar_numbers.h"
#include "ui/menu_bars.h"
#include "ui/number_field.h"
#include "ui/value_adjust.h"

namespace {

constexpr int kFieldCount = 10;
// Must be one of the fields listed in kThresholds, as it is the field selected when the screen
// opens.
constexpr int kFirstThresholdField = 6;
constexpr int kBarRow = 6;
constexpr int kMaximum = 255;

// Pairs a field's number on the screen, counted from 1, with the place of its byte in the block.
struct ThresholdField {
  int field;
  int offset;
};
// Nickel-cadmium receive and transmit, alkaline receive and transmit.
constexpr ThresholdField kThresholds[] = {
    {6, kNicadRxThreshold}, {7, kNicadTxThreshold}, {9, kAlkalineRxThreshold}, {10, kAlkalineTxThreshold}};

// A field that is not a threshold falls back to the first one's offset, so the result can always
// be used as an index into the block.
int OffsetOf(int field) {
  for (const ThresholdField& t : kThresholds) {
    if (t.field == field) return t.offset;
  }
  return kThresholds[0].offset;
}

// The four thresholds (fields 6, 7, 9 and 10) are the selectable ones.
//                                          label             column row layout access
constexpr FieldRecord kBatteryFields[kFieldCount] = {NumberField(TextId::field_battery_1, 28, 2, 2, 1),
                                                     NumberField(TextId::field_battery_2, 42, 2, 2, 1),
                                                     NumberField(TextId::field_rx, 25, 8, 0, 1),
                                                     NumberField(TextId::field_tx, 40, 8, 0, 1),
                                                     NumberField(TextId::field_nicad, 15, 9, 0, 1),
                                                     NumberField(TextId::none, 25, 9, 0, 0),
                                                     NumberField(TextId::none, 40, 9, 0, 0),
                                                     NumberField(TextId::field_alkaline, 15, 11, 0, 1),
                                                     NumberField(TextId::none, 25, 11, 0, 0),
                                                     NumberField(TextId::none, 40, 11, 0, 0)};

// Returns a fresh copy, so the values written into the fields last for one visit to the screen and
// the constant table stays as it is.
FieldTable BatteryFields() { return FieldTable(std::begin(kBatteryFields), std::end(kBatteryFields)); }

std::span<uint8_t> Block() { return gAlignment.AlignmentBlock; }

// The second block located and read whole.
bool ReadSecondBlock(RadioBlock& block) {
  // Cleared first, so that if locating the block fails, a true value from an earlier read cannot
  // let the keys step old values.
  block.ReadWhole = false;
  return LocateSecondBlock(block) && ReadAlignmentBlock(block, Block());
}

void ShowThresholds(FieldTable& fields) {
  for (const ThresholdField& f : kThresholds) {
    // Field 6 is element 5 of the table, hence the minus one.
    fields[static_cast<size_t>(f.field - 1)].Value = ThresholdText(gAlignment.AlignmentBlock[static_cast<size_t>(f.offset)]);
  }
}

}  // namespace

void BatteryThresholdScreen(MenuBarNumber callerBar) {
  // A reference to the keyboard's current key, not a copy: the loop and the switch see whatever
  // key the called functions leave there.
  KeyCode& key = gKeyboard.CurrentKey;
  ForgetScreenKeying();
  FieldTable fields = BatteryFields();
  PathText saved;
  EnterScreen(saved, Say(TextId::path_battery), kBatteryBar);

  int current = kFirstThresholdField;
  RadioBlock block;
  RadioScreenVisit visit(LinkOpening::StopFirst);
  visit.SettleWith([&block] { return SettleAlignmentBlock(block, Block()); }, kAlignmentBlockSize,
                   [&block] { return OpenWriteOf(block, "2nd Alignment"); });
  visit.Run([&] {
    // The result is not needed here; block.ReadWhole carries it, and the step keys try the read
    // again.
    ReadSecondBlock(block);
    ShowThresholds(fields);
    DrawFields(fields, 1, kFieldCount, false);
    if (block.ReadWhole && !block.ChecksumMatches) TellBlockApart();

    while (key != KeyLeave) {
      const int offset = OffsetOf(current);
      // A copy for the bar and the field editor. Stepping works on the array itself, further down.
      uint8_t v = gAlignment.AlignmentBlock[static_cast<size_t>(offset)];
      DrawLevelBarAt(true, 0, kMaximum, v);
      bool accept = true;
      EditNumberField(fields, current, 0, kMaximum, v, key, accept, kBarRow);
      switch (key) {
        case KeyUp:
        case KeyDown: {
          // Values that were not read from this radio are never stepped from.
          if (!block.ReadWhole) {
            if (!ReadSecondBlock(block)) {
              // A refused pointer gets no message here. The break leaves only the switch, so the
              // screen stays open and the next step key tries again.
              if (!block.PointerRefused) RefuseUnreadBlock(block.LastReadStatus);
              break;
            }
            ShowThresholds(fields);
            DrawFields(fields, 1, kFieldCount, true);
          }
          uint8_t& value = gAlignment.AlignmentBlock[static_cast<size_t>(offset)];
          int n = value;
          StepValue(key, 0, kMaximum, n);
          // Taken straight after the step and before the write, so the limit can be shown again
          // after the message that the value was recorded.
          const StatusNumber limit = LimitReachedStatus();
          value = static_cast<uint8_t>(n);
          const bool written = WriteAlignmentByte(block, Block(), offset);
          if (written) ShowAlignmentRecorded();
          if (written) ShowLimitAgain(limit);
          if (!written) TakeBackUnwritten(block, Block(), offset);
          // Read again through the reference, because after a failed write the array may no longer
          // hold the stepped value. The field and the bar then show what the array holds.
          n = value;
          fields[static_cast<size_t>(current - 1)].Value = ThresholdText(value);
          DrawFields(fields, current, current, true);
          DrawLevelBarAt(false, 0, kMaximum, n);
          break;
        }
        case KeyF5:
          PrintScreenPage(kBatteryBar);
          break;
        case KeyEnter:
        case KeyTab:
          NextField(fields, current, kFieldCount);
          break;
        case KeyShiftTab:
          PreviousField(fields, current, kFieldCount);
          break;
        case KeyNone:
          break;
        default:
          RadioScreenSharedKey(key, kBatteryHelpTopic, kBatteryBar);
          break;
      }
    }
  });
  LeaveScreen(saved, callerBar);
}
