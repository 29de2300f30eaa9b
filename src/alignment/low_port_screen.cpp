#include <algorithm>
#include <iterator>

#include "alignment/alignment_block.h"
#include "alignment/alignment_screens.h"
#include "alignment/low_port_keying.h"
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
#include "screen/keyboard.h"
#include "ui/field_table.h"
#include "ui/level_bar.h"
#include "ui/menu_bar_numbers.h"
#include "ui/menu_bars.h"
#include "ui/number_field.h"
#include "ui/popups.h"
#include "ui/status_prompt.h"
#include "ui/value_adjust.h"

namespace {

constexpr int kValueField = 4;
constexpr int kTestChannel = 0;
constexpr int kBarRow = 6;
constexpr int kMaximum = 31;
constexpr int kStepMinimum = 4;

constexpr int kLowerLimit1 = kLowPortLowerLimit1;
constexpr int kLowerLimit2 = kLowPortLowerLimit2;
constexpr int kModulationValue = kLowPortValueOffset;
constexpr int kChecksumOffset = kLowPortChecksumOffset;

//                                label                column row layout access
constexpr FieldRecord kLowPortFields[] = {NumberField(TextId::field_low_port_1, 30, 3, 2, 1),
                                          NumberField(TextId::field_low_port_2, 38, 3, 2, 1),
                                          NumberField(TextId::field_relative_value, 25, 10, 0, 0),
                                          NumberField(TextId::none, 45, 10, 0, 0)};

FieldTable LowPortFields() { return FieldTable(std::begin(kLowPortFields), std::end(kLowPortFields)); }

struct LowPortScreenState {
  FieldTable fields = LowPortFields();
  RadioBlock block{kRadioLowPortBlock, kChecksumOffset, kRadioLowPortBlockSize};
  int value = 0;
  int minimum = 0;
  // The modulation control and the test channel are set up for keying.
  bool prepared = false;
  // A limit message to show again after the next keyed pass.
  StatusNumber limitStatus = kNoStatus;
};

std::span<uint8_t> Block() { return gAlignment.AlignmentBlock; }

// The value, the typed-entry minimum and the field from the block as read.
void TakeBlockValues(LowPortScreenState& s) {
  auto& b = gAlignment.AlignmentBlock;
  b[kModulationValue] = std::min<uint8_t>(b[kModulationValue], kMaximum);
  s.value = b[kModulationValue];
  s.minimum = std::max(b[kLowerLimit1], b[kLowerLimit2]);
  s.fields[kValueField - 1].Value = ThreeDigits(s.value);
}

// A keyed pass: the value and the checksum into the radio, then keyed again.
// A block that was not read is read first; what cannot be written whole is
// not keyed on.
void WriteValueAndKey(LowPortScreenState& s) {
  if (!s.block.ReadWhole) {
    if (ReadAlignmentBlock(s.block, Block())) {
      TakeBlockValues(s);
      DrawFields(s.fields, kValueField, kValueField, true);
      DrawLevelBarAt(false, 0, kMaximum, s.value);
    }
  }
  if (s.block.ReadWhole && !s.prepared) s.prepared = PrepareLowPortKeying(false, kTestChannel);
  if (!s.block.ReadWhole || !s.prepared) {
    if (!s.block.ReadWhole) RefuseUnreadBlock(s.block.LastReadStatus);
    SetScreenKeyed(false);
    return;
  }
  gAlignment.AlignmentBlock[kModulationValue] = static_cast<uint8_t>(s.value);
  if (!WriteAlignmentByte(s.block, Block(), kModulationValue)) {
    // The radio does not hold the value shown: keying on it would hide the
    // error. A transmitter already keyed stays so; the next pass writes again.
    if (!gKeyboard.TxTimerRunning) SetScreenKeyed(false);
    return;
  }
  KeyTransmitter(Transmitter::On, FrequencyFrom::Radio, kTestChannel);
  if (gBusStatusVariable == BusOk) ShowAlignmentRecorded();
  if (gBusStatusVariable == BusOk) ShowLimitAgain(s.limitStatus);
}

void Dekey() {
  ForgetScreenKeying();
  KeyTransmitter(Transmitter::Off, FrequencyFrom::Radio, kTestChannel);
}

}  // namespace

void LowPortScreen(MenuBarNumber callerBar) {
  KeyCode& key = gKeyboard.CurrentKey;
  StopTxTimer();
  LowPortScreenState s;
  PathText saved;
  EnterScreen(saved, Say(TextId::path_low_port), kLowPortBar);

  RadioScreenVisit visit(LinkOpening::RadioSpeedFirst);
  visit.SettleWith([&s] { return SettleAlignmentBlock(s.block, Block()); }, kChecksumOffset + 1,
                   [&s] { return OpenWriteOf(s.block, "Low Port"); });
  visit.ReportKeyingOn(kTestChannel);
  visit.Run([&] {
    const bool readWhole = ReadAlignmentBlock(s.block, Block());
    TakeBlockValues(s);
    DrawFields(s.fields, 1, 4, false);
    // After a failed read the bus error stays on the status line and nothing
    // is sent that would replace it.
    if (readWhole) s.prepared = PrepareLowPortKeying(true, kTestChannel);
    DrawLevelBarAt(true, 0, kMaximum, s.value);
    if (readWhole && !s.block.ChecksumMatches) TellBlockApart();

    while (key != KeyLeave) {
      if (gRadioReadout.ScreenKeyed != 0) WriteValueAndKey(s);
      s.limitStatus = kNoStatus;
      uint8_t typed = static_cast<uint8_t>(s.value);
      bool accept = true;
      EditNumberField(s.fields, kValueField, s.minimum, kMaximum, typed, key, accept, kBarRow);
      s.value = typed;
      switch (key) {
        case KeyUp:
        case KeyDown: {
          int n = 0;
          ParseDecimal(s.fields[kValueField - 1].Value.view(), n);
          StepValue(key, kStepMinimum, kMaximum, n);
          s.limitStatus = LimitReachedStatus();
          s.fields[kValueField - 1].Value = ThreeDigits(n);
          s.value = n;
          DrawFields(s.fields, kValueField, kValueField, true);
          DrawLevelBarAt(false, 0, kMaximum, n);
          break;
        }
        case KeyEnter:
        case KeyNone:
          break;
        case KeyDisplayHidden:
          Dekey();
          ShowStatusLines(Say(TextId::dekeyed_small_window_1), Say(TextId::dekeyed_small_window_2), Blink::No, ClearAfter::No);
          break;
        case KeyF5:
          if (NotWhileKeyed(gRadioReadout.ScreenKeyed != 0)) PrintScreenPage(kLowPortBar);
          break;
        case KeyF6:
        case KeyTimeout: {
          const bool timedOut = key == KeyTimeout;
          if (gRadioReadout.ScreenKeyed == 0) {
            SetScreenKeyed(true);
          } else {
            Dekey();
          }
          if (timedOut) ShowTimeoutPopup();
          break;
        }
        default:
          // The visit de-keys (with the transmitter line) on the way out.
          RadioScreenSharedKey(key, kLowPortHelpTopic, kLowPortBar);
          break;
      }
    }
  });
  LeaveScreen(saved, callerBar);
}
