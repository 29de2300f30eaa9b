/*
 * Reads, archives, writes and settles one block of radio memory together with its checksum byte.
 * The screen's RadioBlockImage carries the state between calls: a read fills Block, AsRead and
 * LastGood, and a write sets Unsettled until its read-back compares equal. Callers go through
 * ReadBlockImage, MayProgramOver and ArchiveBlockAsRead before WriteAndVerifyBlock, which checks
 * none of those steps itself. After a failed write, SettleBlockImage sends LastGood through the
 * same write path.
 */
#include "radioinfo/block_programming.h"

#include <string>
#include <vector>

#include "files/block_archive.h"
#include "files/model_info.h"
#include "files/texts.h"
#include "radiolink/link_cancel.h"
#include "radiolink/radio_blocks.h"
#include "radiolink/radio_commands.h"
#include "radiolink/radio_guard.h"
#include "radiolink/radio_link_state.h"
#include "record/service_record.h"
#include "radiolink/radio_screen_visit.h"
#include "screen/keyboard.h"
#include "ui/popups.h"
#include "ui/status_prompt.h"

namespace {

constexpr PopupNumber kBusFailurePopup{58};


uint16_t ChecksumAddress(const RadioBlockImage& image) {
  return static_cast<uint16_t>(image.Address + image.Length);
}

}  // namespace

RadioBlockImage MakeBlockImage(uint16_t address, int length) {
  RadioBlockImage image;
  image.Address = address;
  image.Length = length;
  // Full size from the start, as the screens decode Block even when the first read failed.
  image.Block.assign(static_cast<size_t>(length), 0);
  return image;
}

bool ReadBlockImage(RadioBlockImage& image) {
  image.ReadOk = ReadRadioBlock(image.Block, static_cast<int16_t>(image.Length), image.Address) == BusOk;
  uint8_t checksum = 0;
  if (image.ReadOk) {
    image.ReadOk = ReadRadioByte(checksum, ChecksumAddress(image)) == BusOk;
    image.ChecksumMatches = BlockMatchesChecksum(image.Block, checksum);
  }
  // Changed only after both reads went through, so a failed reread leaves the last full copy in
  // place.
  if (image.ReadOk) image.AsRead = image.Block;
  if (image.ReadOk) {
    std::vector<uint8_t> withChecksum = image.Block;
    withChecksum.push_back(checksum);
    RecordBlockRead(image.Address, withChecksum, image.Block.size());
  }
  // While a write is unsettled the radio may hold part of it; taking that as LastGood would lose
  // the block SettleBlockImage has to put back.
  if (image.ReadOk && !image.Unsettled) image.LastGood = image.Block;
  return image.ReadOk;
}

bool ArchiveBlockAsRead(RadioBlockImage& image, std::string_view serial) {
  if (image.Archived) return true;
  // The archive is of the radio identified, never of another one.
  if (!RadioVisitAllowsWrite()) return false;
  // Read afresh because the image keeps only whether the checksum matched, not the byte.
  uint8_t checksum = 0;
  if (ReadRadioByte(checksum, ChecksumAddress(image)) != BusOk) {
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
    ShowStatusLines(Say(TextId::status_32_1), ArchiveFailureLine(), Blink::Yes, ClearAfter::No);
    return false;
  }
  // Set only once the file exists, so a failed attempt is made again at the next programming.
  image.Archived = true;
  image.ArchivePath = path;
  return true;
}

bool WriteAndVerifyBlock(RadioBlockImage& image, std::span<const uint8_t> block) {
  const int16_t length = static_cast<int16_t>(image.Length);
  if (!RadioVisitAllowsWrite()) return false;
  // Set before the first byte goes out and after the refusal above, which sends nothing and so
  // leaves nothing to settle. Each failure return below leaves it set.
  image.Unsettled = true;
  std::vector<uint8_t> before = image.LastGood, after(block.begin(), block.end());
  // Both images get their checksum appended, making them one byte longer than the block.
  before.push_back(ChecksumOf(image.LastGood));
  after.push_back(ChecksumOf(after));
  RecordedWrite recorded(image.Address, before, after);
  // Cut short, the block is put back as it was (SettleBlockImage).
  GuardedWriteBegins(image.Address, before, after, true);
  // WriteRadioBlock shows the failure popup itself.
  if (WriteRadioBlock(block, length, image.Address) != BusOk) return false;

  const uint8_t checksum = ChecksumOf(std::vector<uint8_t>(block.begin(), block.end()));
  if (WriteRadioByte(checksum, ChecksumAddress(image)) != BusOk) {
    ShowPopupMessage(kBusFailurePopup, PopupContinue);
    return false;
  }

  // One byte more than the block, so that a single read covers the checksum behind it.
  std::vector<uint8_t> readBack(block.size() + 1, 0);
  // Sent whole, the block is read back even when the program is asked to
  // end: left unverified, its settling would put the old block back.
  const EndKeepsLinkWork keep;
  if (ReadRadioBlock(readBack, static_cast<int16_t>(readBack.size()), image.Address) != BusOk) {
    ShowPopup(Say(TextId::popup_44_1), Say(TextId::programming_not_verified), Say(TextId::popup_46_1), "", PopupContinue);
    return false;
  }
  std::vector<uint8_t> sent(block.begin(), block.end());
  sent.push_back(checksum);
  recorded.ReadBack(readBack);
  RecordBlockRead(image.Address, readBack, block.size());
  if (readBack != sent) {
    ShowPopup(Say(TextId::memory_mismatch), Say(TextId::popup_45_1), Say(TextId::popup_46_1), "", PopupContinue);
    return false;
  }
  image.Unsettled = false;
  // sent still ends in the checksum, which LastGood must not contain: the next write computes its
  // own.
  image.LastGood = sent;
  image.LastGood.pop_back();
  recorded.Verified();
  GuardedWriteSettled();
  ShowProgrammedStatus();
  return true;
}

bool SettleBlockImage(RadioBlockImage& image) {
  constexpr int kTries = 3;
  // Stops at the first verified write. With an empty LastGood there is nothing to send, and a
  // pending write goes straight to the popup.
  for (int i = 0; i < kTries && image.Unsettled && !image.LastGood.empty(); ++i) {
    // A copy, since WriteAndVerifyBlock assigns LastGood while it still holds a span of the block
    // passed in.
    const std::vector<uint8_t> good = image.LastGood;
    WriteAndVerifyBlock(image, good);
  }
  if (!image.Unsettled) return true;
  ShowPopup(Say(TextId::block_unsettled_1), Say(TextId::block_unsettled_2), Say(TextId::block_unsettled_3), "",
            PopupContinue);
  return false;
}

OpenWrite OpenWriteOf(const RadioBlockImage& image, const char* name) {
  if (!image.Unsettled) return {};
  const size_t slash = image.ArchivePath.rfind('/');
  return {name, slash == std::string::npos ? image.ArchivePath : image.ArchivePath.substr(slash + 1)};
}

bool MayProgramOver(RadioBlockImage& image) {
  if (image.ChecksumMatches || image.OverwriteConfirmed) return true;
  // A yes is kept in the image; after a no the question comes up again at the next programming.
  image.OverwriteConfirmed = ConfirmWriteOverApartBlock();
  return image.OverwriteConfirmed;
}

void ShowReadAgainStatus(bool readOk) {
  if (readOk) {
    ShowStatusLines(Say(TextId::read_again_1), Say(TextId::read_again_2), Blink::No, ClearAfter::No);
  } else {
    ShowStatusLines(Say(TextId::read_refused_1), Say(TextId::read_refused_2), Blink::Yes, ClearAfter::No);
  }
}

void ShowProgrammedStatus() { ShowStatusLines(Say(TextId::programmed_verified), RecordedNote(), Blink::No, ClearAfter::No); }
