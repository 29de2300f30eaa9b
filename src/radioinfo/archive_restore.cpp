#include "radioinfo/archive_restore.h"

#include <algorithm>
#include <span>

#include "base/hex_text.h"
#include "files/texts.h"
#include "radiolink/link_cancel.h"
#include "radiolink/radio_commands.h"
#include "radiolink/radio_guard.h"
#include "radiolink/radio_link_state.h"
#include "radiolink/radio_memory_map.h"
#include "record/service_record.h"

namespace {

// Bytes the checksum covers in the low-port block; its checksum is its last byte.
constexpr int kLowPortChecksummedLength = kRadioLowPortBlockSize - 1;

struct BlockShape {
  uint16_t address;
  size_t length;
};
constexpr BlockShape kFixedBlocks[] = {
    {kRadioIdentityBlock, kRadioIdentityBlockSize},
    {kRadioLowPortBlock, kLowPortChecksummedLength},
    {kRadioBandVariantByte, kRadioBandLimitBlockSize},
};
constexpr size_t kSecondBlockLengths[] = {29, 31, 34};

bool IsFixedBlock(const BlockArchive& a) {
  return std::any_of(std::begin(kFixedBlocks), std::end(kFixedBlocks),
                     [&](const BlockShape& s) { return s.address == a.address && s.length == a.block.size(); });
}

bool MaySecondBlock(const BlockArchive& a) {
  return std::find(std::begin(kSecondBlockLengths), std::end(kSecondBlockLengths), a.block.size()) !=
         std::end(kSecondBlockLengths);
}

// Serial numbers compare without the blanks and zero bytes that pad them.
std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

// Printable characters as they are, anything else as '?'.
std::string Shown(const std::string& s) {
  std::string out;
  for (char c : s) out.push_back(c >= 0x20 && c < 0x7F ? c : '?');
  return out.empty() ? "(blank)" : out;
}

// The serial number the radio would hold after the archive's block is
// written: its own, with whatever of it the block covers put in.
std::string SerialAfter(const BlockArchive& archive, const std::vector<uint8_t>& identity) {
  std::string serial(identity.begin(), identity.begin() + kRadioSerialNumberSize);
  for (size_t i = 0; i < serial.size(); ++i) {
    const size_t at = kRadioIdentityBlock + i;
    if (at >= archive.address && at - archive.address < archive.block.size()) {
      serial[i] = static_cast<char>(archive.block[at - archive.address]);
    }
  }
  return Trimmed(serial);
}

bool Read(uint16_t address, size_t count, std::vector<uint8_t>& bytes) {
  bytes.assign(count, 0);
  return ReadRadioBlock(bytes, static_cast<int16_t>(count), address) == BusOk;
}

// The record keeps the line in English, as it keeps every outcome; the
// technician reads it in the configured language.
RestoreReport Report(RestoreOutcome outcome, TextId id, std::initializer_list<TextSlot> slots = {}) {
  constexpr int kEnglish = 1;
  RestoreReport r;
  r.outcome = outcome;
  r.text = FillIn(SayIn(kEnglish, id), slots);
  r.shown = SayUtf8(id, slots);
  r.status = gBusStatusVariable;
  return r;
}

// Keeps what the radio holds now, so that the restore itself can be undone.
std::string KeepCurrent(const BlockArchive& archive, const std::string& serial, const std::vector<uint8_t>& current) {
  BlockArchive kept = archive;
  kept.serial = serial;
  kept.block.assign(current.begin(), current.end() - 1);
  kept.checksum = current.back();
  StampWithNow(kept);
  const std::string path = WriteBlockArchive(kept);
  RecordArchiveWritten(path, kept);
  return path;
}

// After a write of the block that stopped part-way or was not kept: what the
// radio held goes back, block then checksum, read back and compared, on the
// radio the restore began on only (its serial number read again: its own, or
// the one the block was putting in). True when the radio holds it again.
bool PutBackHeld(const BlockArchive& archive, const std::vector<uint8_t>& held, const std::string& serial,
                 const std::string& serialAfter) {
  constexpr int kTries = 2;
  const size_t length = archive.block.size();
  const auto checksumAddress = static_cast<uint16_t>(archive.address + length);
  const EndKeepsLinkWork keep;
  for (int i = 0; i < kTries; ++i) {
    std::vector<uint8_t> onLine;
    if (!Read(kRadioIdentityBlock, kRadioSerialNumberSize, onLine)) continue;
    const std::string found = Trimmed(std::string(onLine.begin(), onLine.end()));
    if (found != serial && found != serialAfter) return false;
    if (WriteRadioChunks(std::span(held).first(length), archive.address) < length) continue;
    if (WriteRadioByte(held.back(), checksumAddress) != BusOk) continue;
    std::vector<uint8_t> readBack;
    if (Read(archive.address, length + 1, readBack) && readBack == held) return true;
  }
  return false;
}

}  // namespace

bool CheckBlockArchive(const std::vector<uint8_t>& bytes, BlockArchive& archive, ArchiveProblem& why) {
  if (!DecodeBlockArchive(bytes, archive, why)) return false;
  if (!IsFixedBlock(archive) && !MaySecondBlock(archive)) {
    why = {.fault = ArchiveFault::NotArchivedBlock, .length = archive.block.size(), .address = archive.address};
    return false;
  }
  if (ChecksumOf(archive.block) != archive.checksum) {
    why = {.fault = ArchiveFault::ChecksumMismatch};
    return false;
  }
  return true;
}

RestoreReport RestoreArchivedBlock(const BlockArchive& archive, bool forceSerial) {
  std::vector<uint8_t> identity;
  if (!Read(kRadioIdentityBlock, kRadioIdentityBlockSize, identity)) {
    return Report(RestoreOutcome::LinkFailed, TextId::vxlink_restore_no_identity);
  }
  const std::string serial = Trimmed(std::string(identity.begin(), identity.begin() + kRadioSerialNumberSize));
  if (!forceSerial && serial != Trimmed(archive.serial)) {
    return Report(RestoreOutcome::Refused, TextId::vxlink_restore_other_serial,
                  {{"archived", Shown(Trimmed(archive.serial))}, {"serial", Shown(serial)}});
  }
  // The header names the radio it was taken from; the block itself is what
  // would be written, and it may hold another serial number.
  if (const std::string after = SerialAfter(archive, identity); !forceSerial && after != serial) {
    return Report(RestoreOutcome::Refused, TextId::vxlink_restore_block_serial,
                  {{"archived", Shown(after)}, {"serial", Shown(serial)}});
  }
  if (!IsFixedBlock(archive)) {
    std::vector<uint8_t> pointer;
    if (!Read(kRadioBatteryBlockPointer, 2, pointer)) {
      return Report(RestoreOutcome::LinkFailed, TextId::vxlink_restore_no_pointer);
    }
    const uint16_t at = static_cast<uint16_t>(pointer[0] << 8 | pointer[1]);
    const size_t length = identity[13] > 0x10 ? 34 : identity[12] == 0x2B ? 31 : 29;
    if (archive.address != at || archive.block.size() != length) {
      return Report(RestoreOutcome::Refused, TextId::vxlink_restore_other_second_block,
                    {{"length", std::to_string(length)}, {"address", Hex4(at)}});
    }
  }

  const size_t length = archive.block.size();
  std::vector<uint8_t> wanted = archive.block;
  wanted.push_back(archive.checksum);
  std::vector<uint8_t> current;
  if (!Read(archive.address, length + 1, current)) {
    return Report(RestoreOutcome::LinkFailed, TextId::vxlink_restore_no_current);
  }
  if (current == wanted) return Report(RestoreOutcome::AlreadyThere, TextId::vxlink_restore_already_there);
  const std::string kept = KeepCurrent(archive, serial, current);
  if (kept.empty()) {
    return Report(RestoreOutcome::NotKept, TextId::vxlink_restore_not_kept);
  }

  const auto checksumAddress = static_cast<uint16_t>(archive.address + length);
  RestoreReport r;
  RecordedWrite recorded(archive.address, current, wanted);
  // Should the program die before the block is whole again, the guardian
  // puts back what the radio held (kept above) on this radio only.
  GuardedRadioIs(std::span(identity).first(kRadioSerialNumberSize));
  GuardedWriteBegins(archive.address, current, wanted, true);
  struct Settled {
    ~Settled() { GuardedWriteSettled(); }
  } settled;
  const std::string serialAfter = SerialAfter(archive, identity);
  // Left apart from its checksum, the block goes back as the radio held it.
  const auto putBack = [&](const RestoreReport& apart) {
    return PutBackHeld(archive, current, serial, serialAfter) ? Report(apart.outcome, TextId::vxlink_restore_put_back)
                                                              : apart;
  };
  const size_t written = WriteRadioChunks(std::span<const uint8_t>(archive.block), archive.address);
  if (written < length) {
    r = putBack(Report(RestoreOutcome::LinkFailed, TextId::vxlink_restore_in_part,
                       {{"written", std::to_string(written)}, {"length", std::to_string(length)}}));
  } else {
    (void)WriteRadioByte(archive.checksum, checksumAddress);
    std::vector<uint8_t> readBack;
    // Sent whole, the block is read back even when the program is asked to end.
    const EndKeepsLinkWork keep;
    if (gBusStatusVariable != BusOk) {
      r = putBack(Report(RestoreOutcome::LinkFailed, TextId::vxlink_restore_no_checksum));
    } else if (!Read(archive.address, length + 1, readBack)) {
      r = Report(RestoreOutcome::LinkFailed, TextId::vxlink_restore_no_read_back);
    } else {
      recorded.ReadBack(readBack);
      if (readBack != wanted) {
        r = putBack(Report(RestoreOutcome::NotVerified, TextId::vxlink_restore_not_verified));
      } else {
        recorded.Verified();
        r = Report(RestoreOutcome::Restored, TextId::vxlink_restore_restored,
                   {{"length", std::to_string(length)}, {"address", Hex4(archive.address)},
                    {"checksum", Hex4(checksumAddress)}});
      }
    }
  }
  r.keptFile = kept;
  return r;
}
