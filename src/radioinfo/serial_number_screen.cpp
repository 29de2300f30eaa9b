#include "radioinfo/serial_number_screen.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "files/texts.h"
#include "help/help_topics.h"
#include "help/radio_screen_keys.h"
#include "help/screen_print.h"
#include "radioinfo/block_programming.h"
#include "radioinfo/radio_info_fields.h"
#include "radiolink/radio_blocks.h"
#include "radiolink/radio_commands.h"
#include "radiolink/radio_link_state.h"
#include "radiolink/radio_memory_map.h"
#include "radiolink/radio_screen_visit.h"
#include "screen/keyboard.h"
#include "ui/field_table.h"
#include "ui/menu_bars.h"
#include "ui/popups.h"
#include "ui/status_prompt.h"

namespace {

constexpr int kFieldCount = 2;
constexpr int kSerialField = 2;
constexpr size_t kSerialLength = kRadioSerialNumberSize;
// "Enter Radio Serial Number Directly.", "View Only. Field May NOT Be Changed."
constexpr PromptNumber kEnterSerialPrompt{16}, kViewOnlyPrompt{14};

std::string SerialOf(const std::vector<uint8_t>& block) {
  return std::string(block.begin(), block.begin() + static_cast<long>(kSerialLength));
}

// The serial number's value and whether it may be typed come from the radio.
constexpr FieldRecord kSerialNumberFields[] = {
    kRadioInfoHeading,
    {.Label = LabelText(), .LabelId = TextId::field_serial_number, .Column = 20, .Row = 9, .Value = ValueText(),
     .Access = 0, .UpperCase = true, .TypeIn = false, .Layout = 0, .Prompt = kViewOnlyPrompt}};

FieldTable SerialNumberFields() {
  return FieldTable(std::begin(kSerialNumberFields), std::end(kSerialNumberFields));
}

// The field shows the block's serial number and takes typing only while it
// is blank; its prompt says which.
void ShowSerialNumber(const RadioBlockImage& image, FieldRecord& field) {
  const std::string serial = SerialOf(image.Block);
  field.Value = ValueText(serial);
  field.TypeIn = IsBlankSerialNumber(serial);
  field.Prompt = field.TypeIn ? kEnterSerialPrompt : kViewOnlyPrompt;
}

void ProgramSerialNumber(RadioScreenVisit& visit, RadioBlockImage& image, FieldTable& fields) {
  FieldRecord& field = fields[kSerialField - 1];
  if (!image.ReadOk) {
    Beep();
    const FieldRecord before = field;
    const bool readOk = ReadBlockImage(image);
    if (readOk) {
      ShowSerialNumber(image, field);
      RedrawFieldValue(fields, kSerialField, before);
    }
    ShowReadAgainStatus(readOk);
    return;
  }
  std::vector<uint8_t> block = image.Block;
  for (size_t i = 0; i < kSerialLength; ++i) {
    block[i] = static_cast<uint8_t>(i < field.Value.size() ? field.Value[i] : ' ');
  }
  if (!MayProgramOver(image)) return;
  if (!ArchiveBlockAsRead(image, SerialOf(image.AsRead))) return;
  // A write that stops part-way may leave the new number in the radio.
  visit.AcceptSerial(SerialOf(block));
  if (WriteAndVerifyBlock(image, block)) {
    image.Block = block;
    visit.SerialProgrammed(SerialOf(block));
  } else {
    // Not left apart until the screen is left: the radio may be unplugged
    // as soon as the technician reads that it was not programmed.
    visit.SettleNow();
  }
}

// Whether the radio may be left, decided by what the radio holds once a
// programming that did not go through is settled: a blank serial number
// keeps the technician here; a radio that does not answer, or whose block
// cannot be read whole, is left with a warning rather than trapping the
// technician.
bool MayLeave(RadioScreenVisit& visit, RadioBlockImage& image) {
  if (!visit.SettleNow()) {
    if (!visit.RadioGone()) return false;
    visit.WarnLeavingWithoutRadio();
    return true;
  }
  // A radio that restarted takes no programming in this visit: keeping the
  // technician here over a blank serial number would trap them.
  if (visit.RadioRestarted()) return true;
  std::vector<uint8_t> serial(kSerialLength, 0);
  if (ReadRadioBlock(serial, static_cast<int16_t>(kSerialLength), image.Address) != BusOk) {
    visit.WarnLeavingWithoutRadio();
    return true;
  }
  std::copy(serial.begin(), serial.end(), image.Block.begin());
  if (!IsBlankSerialNumber(SerialOf(image.Block))) return true;
  // A block that cannot be read whole cannot be programmed here either:
  // keeping the technician would trap them.
  if (!image.ReadOk) {
    ShowPopup(Say(TextId::serial_unread_1), Say(TextId::serial_unread_2), Say(TextId::check_radio), "",
              PopupContinue);
    return true;
  }
  ShowStatusLines(Say(TextId::serial_empty_1), Say(TextId::serial_empty_2), Blink::Yes, ClearAfter::No);
  return false;
}

}  // namespace

bool IsBlankSerialNumber(std::string_view serial) {
  return serial.size() == kSerialLength && std::all_of(serial.begin(), serial.end(), [](char c) { return c == ' '; });
}

void SerialNumberScreen(MenuBarNumber callerBar) {
  StopTxTimer();
  FieldTable fields = SerialNumberFields();
  FieldRecord& field = fields[kSerialField - 1];
  PathText saved;
  EnterScreen(saved, Say(TextId::path_serial_number), kRadioInfoBar);

  RadioBlockImage image = MakeBlockImage(kRadioIdentityBlock, kRadioIdentityBlockSize);
  RadioScreenVisit visit(LinkOpening::RadioSpeedFirst);
  visit.SettleWith([&image] { return SettleBlockImage(image); }, kRadioIdentityBlockSize,
                   [&image] { return OpenWriteOf(image, "Identity"); });
  visit.Run([&] {
    ReadBlockImage(image);
    ShowSerialNumber(image, field);
    DrawFields(fields, 1, kFieldCount, false);
    if (image.ReadOk && !image.ChecksumMatches) TellBlockApart();
    // The field entry shows its prompt only when it differs from the last one a
    // field showed, which may be from another screen with a menu prompt since.
    ShowPrompt(field.Prompt);

    KeyCode& key = gKeyboard.CurrentKey;
    while (key != KeyLeave) {
      const FieldRecord shown = field;
      ValueText text = field.Value;
      EditField(fields, kSerialField, key, text);
      switch (key) {
        case KeyF5:
          PrintScreenPage(kRadioInfoBar);
          break;
        case KeyF8:
          field.Value = text;
          ProgramSerialNumber(visit, image, fields);
          break;
        case KeyEnter:
          field.Value = text;
          break;
        case KeyF10:
        case KeyEscape:
          if (MayLeave(visit, image)) EndScreen();
          break;
        default:
          RadioScreenSharedKey(key, kSerialNumberHelpTopic, kRadioInfoBar);
          break;
      }
      if (key != KeyLeave) RedrawFieldValue(fields, kSerialField, shown);
    }
  });
  LeaveScreen(saved, callerBar);
}
