#include "radiolink/radio_blocks.h"
#include "files/texts.h"

#include <vector>

#include "radiolink/link_reporter.h"
#include "radiolink/radio_commands.h"
#include "radiolink/radio_link_state.h"
#include "radiolink/radio_memory_map.h"
#include "radiolink/radio_pointers.h"
#include "radiolink/radio_readout.h"
#include "screen/keyboard.h"

namespace {

constexpr uint16_t kRadioModelByte = 0xB60C;
// The low-port block's checksum is its own last byte.
constexpr int kLowPortChecksummed = kRadioLowPortBlockSize - 1;
constexpr size_t kPopupLine = 38;

// The block at address with its checksum byte, read whole and kept in read;
// false when a chunk failed.
bool ReadsMatching(uint16_t address, int length, bool& matches, std::vector<CheckedBlock>& read) {
  std::vector<uint8_t> bytes(static_cast<size_t>(length) + 1, 0);
  if (ReadRadioBlock(bytes, static_cast<int16_t>(bytes.size()), address) != BusOk) return false;
  matches = BlockMatchesChecksum(std::span<const uint8_t>(bytes).first(static_cast<size_t>(length)), bytes.back());
  read.push_back({address, std::move(bytes)});
  return true;
}

void Append(std::string& names, const char* name) {
  if (!names.empty()) names += ", ";
  names += name;
}

void ShowStatusTexts(TextId line1, TextId line2) {
  Beep();
  LinkReport().StatusLines(Say(line1), Say(line2), true, false);
}

}  // namespace

bool BlockMatchesChecksum(std::span<const uint8_t> block, uint8_t checksum) {
  uint8_t sum = checksum;
  for (const uint8_t b : block) sum = static_cast<uint8_t>(sum + b);
  return sum == 0;
}

bool ReadSecondBlockPlace(uint16_t& address, int& length) {
  uint8_t version = 0, model = 0;
  if (!ReadRadioWord(kRadioBatteryBlockPointer, address)) return false;
  if (ReadRadioByte(version, kRadioVersionByte) != BusOk) return false;
  length = 34;
  if (version <= 0x10) {
    if (ReadRadioByte(model, kRadioModelByte) != BusOk) return false;
    length = model == 0x2B ? 31 : 29;
  }
  gRadioReadout.SecondBlockAddress = address;
  gRadioReadout.SecondBlockLength = length;
  return true;
}

std::string CheckRadioBlocks(std::vector<CheckedBlock>& read) {
  (void)RadioHighSpeed();
  UseHighSpeed();
  struct Fixed {
    const char* name;
    uint16_t address;
    int length;
  };
  static constexpr Fixed kFixed[] = {
      {"Identity", kRadioIdentityBlock, kRadioIdentityBlockSize},
      {"Low Port", kRadioLowPortBlock, kLowPortChecksummed},
      {"Band Limits", kRadioBandVariantByte, kRadioBandLimitBlockSize},
  };
  std::string names;
  for (const Fixed& f : kFixed) {
    bool matches = true;
    if (ReadsMatching(f.address, f.length, matches, read) && !matches) Append(names, f.name);
  }
  uint16_t second = 0;
  int length = 0;
  bool matches = true;
  // A pointer into the other blocks does not lead to a block of its own.
  if (ReadSecondBlockPlace(second, length) && SecondBlockPlaceUsable(second, length) &&
      ReadsMatching(second, length, matches, read) && !matches) {
    Append(names, "2nd Alignment");
  }
  return names;
}

void TellBlocksApart(const std::string& names) {
  if (names.empty()) return;
  // The names over two lines of the box, broken after a comma.
  std::string line2 = names, line3;
  if (line2.size() > kPopupLine) {
    const size_t cut = line2.rfind(", ", kPopupLine);
    line3 = line2.substr(cut + 2);
    line2 = line2.substr(0, cut + 1);
  }
  LinkReport().Popup(Say(TextId::blocks_apart_1), LineText(line2), LineText(line3), Say(TextId::blocks_apart_4),
                     PopupContinue);
}

void TellBlockApart() {
  ShowStatusTexts(TextId::block_apart, TextId::restore_with);
}

bool ConfirmWriteOverApartBlock() {
  LinkReport().Popup(Say(TextId::write_over_apart_1), Say(TextId::write_over_apart_2), Say(TextId::write_over_apart_3),
                     "", PopupContinueOrAbort);
  const bool confirmed = gKeyboard.CurrentKey == KeyF2;
  // The choice answered this popup; it is no key for the screen.
  gKeyboard.CurrentKey = KeyNone;
  if (confirmed) return true;
  ShowStatusTexts(TextId::nothing_written, TextId::restore_with);
  return false;
}
