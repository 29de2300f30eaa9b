#include "alignment/alignment_block.h"

#include <algorithm>
#include <string>

#include "files/block_archive.h"
#include "files/model_info.h"
#include "files/texts.h"
#include "radiolink/bus_transaction.h"
#include "radiolink/radio_blocks.h"
#include "radiolink/radio_commands.h"
#include "radiolink/radio_guard.h"
#include "radiolink/radio_link_state.h"
#include "radiolink/radio_memory_map.h"
#include "radiolink/radio_pointers.h"
#include "radiolink/radio_readout.h"
#include "record/service_record.h"
#include "radiolink/radio_screen_visit.h"
#include "screen/keyboard.h"
#include "ui/message_tables.h"
#include "ui/popups.h"
#include "ui/status_prompt.h"
#include "ui/value_adjust.h"

AlignmentState gAlignment;

void ResetAlignmentState() { gAlignment = AlignmentState{}; }

namespace {

constexpr int kChunk = 16;
constexpr StatusNumber kArchiveNotUpdatedStatus{32};
constexpr StatusNumber kAtMinimumStatus{12};
constexpr StatusNumber kAtMaximumStatus{13};

bool Ok() { return gBusStatusVariable == BusOk; }

void TellAndBeep(std::string_view line1, std::string_view line2) {
  Beep();
  ShowStatusLines(line1, line2, Blink::Yes, ClearAfter::No);
}

std::string Trimmed(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return std::string(s);
}

// The block and its checksum as read, into an archive file.
bool ArchiveAsRead(RadioBlock& b) {
  const size_t length = static_cast<size_t>(b.Length);
  // As the radio held it when the block was read: a block apart from its
  // checksum is archived so, and vxlink restore does not take it as good.
  const uint8_t checksum = b.AsRead[length];
  BlockArchive archive;
  archive.model = Trimmed(gModel.ModelInfo.Name.view());
  archive.serial = Trimmed(gRadioReadout.RadioSerialText.view());
  archive.address = b.Address;
  archive.block.assign(b.AsRead.begin(), b.AsRead.begin() + static_cast<long>(length));
  archive.checksum = checksum;
  StampWithNow(archive);
  const std::string path = WriteBlockArchive(archive);
  RecordArchiveWritten(path, archive);
  const size_t slash = path.rfind('/');
  b.ArchiveName = slash == std::string::npos ? path : path.substr(slash + 1);
  return !path.empty();
}

bool WriteOne(RadioBlock& b, uint8_t value, int offset) {
  const auto i = static_cast<size_t>(offset);
  (void)WriteRadioByte(value, static_cast<uint16_t>(b.Address + offset));
  if (!Ok()) {
    b.Unsure[i] = true;
    return false;
  }
  b.InRadio[i] = value;
  b.Unsure[i] = false;
  return true;
}

// What the radio is to hold once settled: the bytes it acknowledged, and the
// screen's value of each byte whose write may not have arrived. An edit the
// screen has not sent yet (refused, or cut short before its write) is not
// the radio's, and the checksum must not count it.
std::vector<uint8_t> SettledImage(const RadioBlock& b, std::span<const uint8_t> block) {
  std::vector<uint8_t> settled(b.InRadio.begin(), b.InRadio.begin() + b.Length);
  for (size_t i = 0; i < settled.size(); ++i) {
    if (b.Unsure[i]) settled[i] = block[i];
  }
  return settled;
}

}  // namespace

bool ReadAlignmentBlock(RadioBlock& b, std::span<uint8_t> block) {
  b.ReadWhole = false;
  const int length = std::min<int>(b.ReadLength, static_cast<int>(block.size()));
  for (int i = 0; i < length; i += kChunk) {
    const int n = std::min(kChunk, length - i);
    b.LastReadStatus = ReadRadioBlock(block.subspan(static_cast<size_t>(i)), static_cast<int16_t>(n),
                                      static_cast<uint16_t>(b.Address + i));
    if (!Ok()) return false;
  }
  uint8_t checksum = 0;
  if (b.ReadLength > b.Length) {
    checksum = block[static_cast<size_t>(b.Length)];
  } else {
    b.LastReadStatus = ReadRadioByte(checksum, static_cast<uint16_t>(b.Address + b.Length));
    if (!Ok()) return false;
  }
  b.ChecksumMatches =
      BlockMatchesChecksum(std::span<const uint8_t>(block).first(static_cast<size_t>(b.Length)), checksum);
  std::fill(b.AsRead.begin(), b.AsRead.end(), 0);
  std::copy_n(block.begin(), length, b.AsRead.begin());
  b.AsRead[static_cast<size_t>(b.Length)] = checksum;
  b.InRadio = b.AsRead;
  b.Unsure.fill(false);
  b.Archived = false;
  b.ReadWhole = length == b.ReadLength;
  // With its checksum byte, also when that was read on its own.
  if (b.ReadWhole) {
    RecordBlockRead(b.Address, std::span<const uint8_t>(b.AsRead).first(static_cast<size_t>(b.Length) + 1),
                    static_cast<size_t>(b.Length));
  }
  return b.ReadWhole;
}

bool LocateSecondBlock(RadioBlock& b) {
  uint16_t start = 0;
  int length = 0;
  if (!ReadSecondBlockPlace(start, length)) {
    b.LastReadStatus = gBusStatusVariable;
    return false;
  }
  // Writes go to start + offset and start + length: never into another block.
  if (!SecondBlockPlaceUsable(start, length)) {
    b.LastReadStatus = BusOk;
    b.PointerRefused = true;
    return false;
  }
  b.PointerRefused = false;
  b.Address = start;
  b.Length = length;
  b.ReadLength = length;
  return true;
}

bool WriteAlignmentByte(RadioBlock& b, std::span<uint8_t> block, int offset) {
  if (!b.ReadWhole) {
    // A pointer refused was told as it was read.
    if (!b.PointerRefused) RefuseUnreadBlock(b.LastReadStatus);
    return false;
  }
  if (!b.ChecksumMatches && !b.OverwriteConfirmed) {
    if (!ConfirmWriteOverApartBlock()) return false;
    b.OverwriteConfirmed = true;
  }
  if (!RadioVisitAllowsWrite()) return false;
  if (!b.Archived) {
    b.Archived = ArchiveAsRead(b);
    if (!b.Archived) {
      // A file that could not be written is told with its folder and why.
      TellAndBeep(StatusMessage(kArchiveNotUpdatedStatus).Line1,
                  Ok() ? ArchiveFailureLine() : std::string(Say(TextId::nothing_written_2)));
      return false;
    }
  }
  const auto length = static_cast<size_t>(b.Length);
  uint8_t checksum = 0;
  BlockChecksum(block, 0, b.Length, checksum);
  if (block.size() > length) block[length] = checksum;
  std::vector<uint8_t> after(block.begin(), block.begin() + b.Length);
  after.push_back(checksum);
  RecordedWrite recorded(b.Address, std::span(b.InRadio).first(length + 1), after);
  // Cut short, the new value and its checksum are written (SettleAlignmentBlock).
  GuardedWriteBegins(b.Address, std::span(b.InRadio).first(length + 1), after, false);
  // A byte changed earlier whose write did not arrive must reach the radio
  // before a checksum that counts it.
  for (int i = 0; i < b.Length; ++i) {
    const auto k = static_cast<size_t>(i);
    if (i == offset || (!b.Unsure[k] && block[k] == b.InRadio[k])) continue;
    if (!WriteOne(b, block[k], i)) return false;
  }
  if (!WriteOne(b, block[static_cast<size_t>(offset)], offset)) return false;
  if (!WriteOne(b, checksum, b.Length)) return false;
  recorded.Verified();
  GuardedWriteSettled();
  return true;
}

void TakeBackUnwritten(const RadioBlock& b, std::span<uint8_t> block, int offset) {
  const auto i = static_cast<size_t>(offset);
  if (!b.ReadWhole || !b.Unsure[i]) {
    if (b.ReadWhole) block[i] = b.InRadio[i];
    return;
  }
  TellAndBeep(Say(TextId::value_not_in_radio), BusErrorText(gBusStatusVariable));
}

OpenWrite OpenWriteOf(const RadioBlock& b, const char* name) {
  const auto unsure = b.Unsure.begin();
  if (!b.ReadWhole || std::none_of(unsure, unsure + b.Length + 1, [](bool u) { return u; })) return {};
  return {name, b.ArchiveName};
}

bool SettleAlignmentBlock(RadioBlock& b, std::span<uint8_t> block) {
  if (!b.ReadWhole) return true;
  const auto pending = [&b] {
    return std::any_of(b.Unsure.begin(), b.Unsure.begin() + b.Length + 1, [](bool unsure) { return unsure; });
  };
  constexpr int kAttempts = 3;
  for (int attempt = 0; attempt < kAttempts && pending() && RadioVisitAllowsWrite(); ++attempt) {
    const std::vector<uint8_t> settled = SettledImage(b, block);
    uint8_t checksum = 0;
    BlockChecksum(settled, 0, b.Length, checksum);
    std::vector<uint8_t> after = settled;
    after.push_back(checksum);
    RecordedWrite recorded(b.Address, std::span(b.InRadio).first(static_cast<size_t>(b.Length) + 1), after);
    GuardedWriteBegins(b.Address, std::span(b.InRadio).first(static_cast<size_t>(b.Length) + 1), after, false);
    bool ok = true;
    for (int i = 0; i < b.Length && ok; ++i) {
      if (b.Unsure[static_cast<size_t>(i)]) ok = WriteOne(b, settled[static_cast<size_t>(i)], i);
    }
    if (!ok) continue;
    if (WriteOne(b, checksum, b.Length)) {
      recorded.Verified();
      GuardedWriteSettled();
    }
  }
  if (!pending()) return true;
  ShowPopup(Say(TextId::alignment_incomplete_1), Say(TextId::alignment_incomplete_2),
            Say(TextId::alignment_incomplete_3), LineText(), PopupContinue);
  return false;
}

StatusNumber LimitReachedStatus() {
  const int n = gMessageLines.LastAdjustStatus;
  return n == kAtMinimumStatus || n == kAtMaximumStatus ? StatusNumber{n} : kNoStatus;
}

void ShowLimitAgain(StatusNumber status) {
  if (status != kNoStatus) ShowStatus(Blink::No, ClearAfter::No, status);
}

void RefuseUnreadBlock(BusStatus why) {
  TellAndBeep(Say(TextId::radio_not_read), BusErrorText(why));
}

void ShowAlignmentRecorded() { ShowStatusLines(Say(TextId::alignment_written), RecordedNote(), Blink::No, ClearAfter::No); }
