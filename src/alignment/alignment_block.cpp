#include "alignment/alignment_block.h"

#include <algorithm>
#include <string>

#include "files/block_archive.h"
#include "files/model_info.h"
#include "platform/platform.h"
#include "radiolink/bus_transaction.h"
#include "radiolink/radio_commands.h"
#include "radiolink/radio_link_state.h"
#include "radiolink/radio_memory_map.h"
#include "radiolink/radio_readout.h"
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
constexpr uint16_t kRadioModelByte = 0xB60C;
constexpr int kArchiveNotUpdatedStatus = 32;
constexpr int kAtMinimumStatus = 12;
constexpr int kAtMaximumStatus = 13;

bool Ok() { return gBusStatusVariable == BusOk; }

void TellAndBeep(std::string_view line1, std::string_view line2) {
  gMessageLines.StatusLine1 = line1;
  gMessageLines.StatusLine2 = line2;
  Beep();
  ShowStatus(true, false, -1);
}

std::string Trimmed(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return std::string(s);
}

// The block and its checksum as read, into an archive file.
bool ArchiveAsRead(RadioBlock& b) {
  const size_t length = static_cast<size_t>(b.Length);
  uint8_t checksum = 0;
  if (b.ReadLength > b.Length) {
    checksum = b.AsRead[length];
  } else {
    ReadRadioByte(checksum, static_cast<uint16_t>(b.Address + b.Length));
    if (!Ok()) return false;
  }
  BlockArchive archive;
  archive.model = Trimmed(gModel.ModelInfo.Name.view());
  archive.serial = Trimmed(gRadioReadout.RadioSerialText.view());
  archive.address = b.Address;
  archive.block.assign(b.AsRead.begin(), b.AsRead.begin() + static_cast<long>(length));
  archive.checksum = checksum;
  Platform& platform = ThePlatform();
  const CalendarDate date = platform.Today();
  const TimeOfDay time = platform.Now();
  archive.year = date.year;
  archive.month = date.month;
  archive.day = date.day;
  archive.hour = time.hour;
  archive.minute = time.minute;
  archive.second = time.second;
  return !WriteBlockArchive(archive).empty();
}

bool WriteOne(RadioBlock& b, uint8_t value, int offset) {
  const auto i = static_cast<size_t>(offset);
  WriteRadioByte(value, static_cast<uint16_t>(b.Address + offset));
  if (!Ok()) {
    b.Unsure[i] = true;
    return false;
  }
  b.InRadio[i] = value;
  b.Unsure[i] = false;
  return true;
}

}  // namespace

bool ReadAlignmentBlock(RadioBlock& b, std::span<uint8_t> block) {
  b.ReadWhole = false;
  const int length = std::min<int>(b.ReadLength, static_cast<int>(block.size()));
  for (int i = 0; i < length; i += kChunk) {
    const int n = std::min(kChunk, length - i);
    ReadRadioBlock(block.subspan(static_cast<size_t>(i)), static_cast<int16_t>(n),
                   static_cast<uint16_t>(b.Address + i));
    b.LastReadStatus = gBusStatusVariable;
    if (!Ok()) return false;
  }
  std::fill(b.AsRead.begin(), b.AsRead.end(), 0);
  std::copy_n(block.begin(), length, b.AsRead.begin());
  b.InRadio = b.AsRead;
  b.Unsure.fill(false);
  b.Archived = false;
  b.ReadWhole = length == b.ReadLength;
  return b.ReadWhole;
}

bool LocateSecondBlock(RadioBlock& b) {
  uint16_t start = 0;
  uint8_t version = 0, model = 0;
  const auto failed = [&b] {
    b.LastReadStatus = gBusStatusVariable;
    return false;
  };
  if (!ReadRadioWord(kRadioBatteryBlockPointer, start)) return failed();
  ReadRadioByte(version, kRadioVersionByte);
  if (!Ok()) return failed();
  int length = 34;
  if (version <= 0x10) {
    ReadRadioByte(model, kRadioModelByte);
    if (!Ok()) return failed();
    length = model == 0x2B ? 31 : 29;
  }
  b.Address = start;
  b.Length = length;
  b.ReadLength = length;
  return true;
}

bool WriteAlignmentByte(RadioBlock& b, std::span<uint8_t> block, int offset) {
  if (!b.ReadWhole) {
    RefuseUnreadBlock(b.LastReadStatus);
    return false;
  }
  if (!RadioVisitAllowsWrite()) return false;
  if (!b.Archived) {
    b.Archived = ArchiveAsRead(b);
    if (!b.Archived) {
      TellAndBeep(StatusMessage(kArchiveNotUpdatedStatus).Line1, " Nothing Written To Radio.");
      return false;
    }
  }
  const auto length = static_cast<size_t>(b.Length);
  uint8_t checksum = 0;
  BlockChecksum(block, 0, b.Length, checksum);
  if (block.size() > length) block[length] = checksum;
  // A byte changed earlier whose write did not arrive must reach the radio
  // before a checksum that counts it.
  for (int i = 0; i < b.Length; ++i) {
    const auto k = static_cast<size_t>(i);
    if (i == offset || (!b.Unsure[k] && block[k] == b.InRadio[k])) continue;
    if (!WriteOne(b, block[k], i)) return false;
  }
  if (!WriteOne(b, block[static_cast<size_t>(offset)], offset)) return false;
  return WriteOne(b, checksum, b.Length);
}

bool SettleAlignmentBlock(RadioBlock& b, std::span<uint8_t> block) {
  if (!b.ReadWhole) return true;
  const auto pending = [&b] {
    return std::any_of(b.Unsure.begin(), b.Unsure.begin() + b.Length + 1, [](bool unsure) { return unsure; });
  };
  constexpr int kAttempts = 3;
  for (int attempt = 0; attempt < kAttempts && pending() && RadioVisitAllowsWrite(); ++attempt) {
    bool ok = true;
    for (int i = 0; i < b.Length && ok; ++i) {
      if (b.Unsure[static_cast<size_t>(i)]) ok = WriteOne(b, block[static_cast<size_t>(i)], i);
    }
    if (!ok) continue;
    uint8_t checksum = 0;
    BlockChecksum(block, 0, b.Length, checksum);
    WriteOne(b, checksum, b.Length);
  }
  if (!pending()) return true;
  ShowPopup("Alignment NOT Completed In Radio:", "Block And Checksum May Not Match.",
            "Repeat The Adjustment Before Use.", LineText(), 0);
  return false;
}

int LimitReachedStatus() {
  const int n = gMessageLines.LastAdjustStatus;
  return n == kAtMinimumStatus || n == kAtMaximumStatus ? n : 0;
}

void ShowLimitAgain(int status) {
  if (status != 0) ShowStatus(false, false, status);
}

void RefuseUnreadBlock(BusStatus why) {
  TellAndBeep("Radio Not Read: Nothing Written.", BusErrorText(why));
}
