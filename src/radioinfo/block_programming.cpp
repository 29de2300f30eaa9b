#include "radioinfo/block_programming.h"

#include <string>

#include "files/block_archive.h"
#include "files/model_info.h"
#include "radiolink/radio_blocks.h"
#include "radiolink/radio_commands.h"
#include "radiolink/radio_link_state.h"
#include "record/service_record.h"
#include "radiolink/radio_screen_visit.h"
#include "screen/keyboard.h"
#include "ui/popups.h"
#include "ui/status_prompt.h"

namespace {

constexpr int kBusFailurePopup = 58;

void ShowStatusTexts(bool blink, const char* line1, const char* line2) {
  gMessageLines.StatusLine1 = line1;
  gMessageLines.StatusLine2 = line2;
  ShowStatus(blink, false, -1);
}

uint16_t ChecksumAddress(const RadioBlockImage& image) {
  return static_cast<uint16_t>(image.Address + image.Length);
}

}  // namespace

RadioBlockImage MakeBlockImage(uint16_t address, int length) {
  RadioBlockImage image;
  image.Address = address;
  image.Length = length;
  image.Block.assign(static_cast<size_t>(length), 0);
  return image;
}

bool ReadBlockImage(RadioBlockImage& image) {
  ReadRadioBlock(image.Block, static_cast<int16_t>(image.Length), image.Address);
  image.ReadOk = gBusStatusVariable == BusOk;
  if (image.ReadOk) {
    uint8_t checksum = 0;
    ReadRadioByte(checksum, ChecksumAddress(image));
    image.ReadOk = gBusStatusVariable == BusOk;
    image.ChecksumMatches = BlockMatchesChecksum(image.Block, checksum);
  }
  if (image.ReadOk) image.AsRead = image.Block;
  if (image.ReadOk) RecordBlockRead(image.Address, image.Block, image.Block.size());
  if (image.ReadOk && !image.Unsettled) image.LastGood = image.Block;
  return image.ReadOk;
}

bool ArchiveBlockAsRead(RadioBlockImage& image, std::string_view serial) {
  if (image.Archived) return true;
  // The archive is of the radio identified, never of another one.
  if (!RadioVisitAllowsWrite()) return false;
  uint8_t checksum = 0;
  ReadRadioByte(checksum, ChecksumAddress(image));
  if (gBusStatusVariable != BusOk) {
    ShowPopupMessage(kBusFailurePopup, PopupContinue);
    return false;
  }
  BlockArchive archive;
  archive.model = gModel.ModelInfo.Name.str();
  archive.serial = std::string(serial);
  archive.address = image.Address;
  archive.block = image.AsRead;
  archive.checksum = checksum;
  StampWithNow(archive);
  const std::string path = WriteBlockArchive(archive);
  RecordArchiveWritten(path, archive);
  if (path.empty()) {
    Beep();
    ShowStatusTexts(true, "Archive NOT Updated.", ArchiveFailureLine().c_str());
    return false;
  }
  image.Archived = true;
  return true;
}

bool WriteAndVerifyBlock(RadioBlockImage& image, std::span<const uint8_t> block) {
  const int16_t length = static_cast<int16_t>(image.Length);
  if (!RadioVisitAllowsWrite()) return false;
  image.Unsettled = true;
  std::vector<uint8_t> before = image.LastGood, after(block.begin(), block.end());
  before.push_back(ChecksumOf(image.LastGood));
  after.push_back(ChecksumOf(after));
  RecordedWrite recorded(image.Address, before, after);
  // WriteRadioBlock shows the failure popup itself.
  WriteRadioBlock(block, length, image.Address);
  if (gBusStatusVariable != BusOk) return false;

  const uint8_t checksum = ChecksumOf(std::vector<uint8_t>(block.begin(), block.end()));
  WriteRadioByte(checksum, ChecksumAddress(image));
  if (gBusStatusVariable != BusOk) {
    ShowPopupMessage(kBusFailurePopup, PopupContinue);
    return false;
  }

  std::vector<uint8_t> readBack(block.size() + 1, 0);
  ReadRadioBlock(readBack, static_cast<int16_t>(readBack.size()), image.Address);
  if (gBusStatusVariable != BusOk) {
    ShowPopup("Serial Bus Error", "Programming Not Verified", "Operation Aborted", "", PopupContinue);
    return false;
  }
  std::vector<uint8_t> sent(block.begin(), block.end());
  sent.push_back(checksum);
  recorded.ReadBack(readBack);
  RecordBlockRead(image.Address, readBack, block.size());
  if (readBack != sent) {
    ShowPopup("Radio Memory Does Not Match", "Radio Not Programmed", "Operation Aborted", "", PopupContinue);
    return false;
  }
  image.Unsettled = false;
  image.LastGood = sent;
  image.LastGood.pop_back();
  recorded.Verified();
  ShowProgrammedStatus();
  return true;
}

bool SettleBlockImage(RadioBlockImage& image) {
  constexpr int kTries = 3;
  for (int i = 0; i < kTries && image.Unsettled && !image.LastGood.empty(); ++i) {
    const std::vector<uint8_t> good = image.LastGood;
    WriteAndVerifyBlock(image, good);
  }
  if (!image.Unsettled) return true;
  ShowPopup("Radio Block May Not Match", "Its Checksum: Program It Again", "Or Restore The Archive.", "",
            PopupContinue);
  return false;
}

bool MayProgramOver(RadioBlockImage& image) {
  if (image.ChecksumMatches || image.OverwriteConfirmed) return true;
  image.OverwriteConfirmed = ConfirmWriteOverApartBlock();
  return image.OverwriteConfirmed;
}

void ShowReadAgainStatus(bool readOk) {
  if (readOk) {
    ShowStatusTexts(false, "Radio Read Again. Check The Values,", " Then Press F8 To Program Radio.");
  } else {
    ShowStatusTexts(true, "Radio Not Read: Programming Refused.", " Press F8 To Read The Radio Again.");
  }
}

void ShowProgrammedStatus() { ShowStatusTexts(false, "Radio Programmed And Verified.", RecordedNote()); }
