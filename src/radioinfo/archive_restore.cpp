#include "radioinfo/archive_restore.h"

#include <algorithm>
#include <span>

#include "base/hex_text.h"
#include "radiolink/radio_commands.h"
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

RestoreReport Report(RestoreOutcome outcome, std::string text) {
  RestoreReport r;
  r.outcome = outcome;
  r.text = std::move(text);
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

}  // namespace

bool CheckBlockArchive(const std::vector<uint8_t>& bytes, BlockArchive& archive, std::string& why) {
  if (!DecodeBlockArchive(bytes, archive, why)) return false;
  if (!IsFixedBlock(archive) && !MaySecondBlock(archive)) {
    why = "it holds " + std::to_string(archive.block.size()) + " bytes at " + Hex4(archive.address) +
          ", not a block the program archives";
    return false;
  }
  if (ChecksumOf(archive.block) != archive.checksum) {
    why = "its checksum does not match its block";
    return false;
  }
  return true;
}

RestoreReport RestoreArchivedBlock(const BlockArchive& archive, bool forceSerial) {
  std::vector<uint8_t> identity;
  if (!Read(kRadioIdentityBlock, kRadioIdentityBlockSize, identity)) {
    return Report(RestoreOutcome::LinkFailed, "cannot read the radio's identity; nothing written");
  }
  const std::string serial = Trimmed(std::string(identity.begin(), identity.begin() + kRadioSerialNumberSize));
  if (!forceSerial && serial != Trimmed(archive.serial)) {
    return Report(RestoreOutcome::Refused, "the archive was taken from the radio with serial number " +
                                               Shown(Trimmed(archive.serial)) + ", this radio has " + Shown(serial) +
                                               "; nothing written (--force-serial restores it all the same)");
  }
  // The header names the radio it was taken from; the block itself is what
  // would be written, and it may hold another serial number.
  if (const std::string after = SerialAfter(archive, identity); !forceSerial && after != serial) {
    return Report(RestoreOutcome::Refused, "the archive's block holds serial number " + Shown(after) +
                                               ", this radio has " + Shown(serial) +
                                               "; nothing written (--force-serial restores it all the same)");
  }
  if (!IsFixedBlock(archive)) {
    std::vector<uint8_t> pointer;
    if (!Read(kRadioBatteryBlockPointer, 2, pointer)) {
      return Report(RestoreOutcome::LinkFailed, "cannot read where the radio keeps its second alignment block");
    }
    const uint16_t at = static_cast<uint16_t>(pointer[0] << 8 | pointer[1]);
    const size_t length = identity[13] > 0x10 ? 34 : identity[12] == 0x2B ? 31 : 29;
    if (archive.address != at || archive.block.size() != length) {
      return Report(RestoreOutcome::Refused, "this radio keeps its second alignment block of " +
                                                 std::to_string(length) + " bytes at " + Hex4(at) +
                                                 "; the archive holds another; nothing written");
    }
  }

  const size_t length = archive.block.size();
  std::vector<uint8_t> wanted = archive.block;
  wanted.push_back(archive.checksum);
  std::vector<uint8_t> current;
  if (!Read(archive.address, length + 1, current)) {
    return Report(RestoreOutcome::LinkFailed, "cannot read the block the radio holds now; nothing written");
  }
  if (current == wanted) return Report(RestoreOutcome::AlreadyThere, "the radio holds the archived block already");
  const std::string kept = KeepCurrent(archive, serial, current);
  if (kept.empty()) {
    return Report(RestoreOutcome::NotKept, "cannot archive what the radio holds now; nothing written");
  }

  const auto checksumAddress = static_cast<uint16_t>(archive.address + length);
  RestoreReport r;
  RecordedWrite recorded(archive.address, current, wanted);
  const size_t written = WriteRadioChunks(std::span<const uint8_t>(archive.block), archive.address);
  if (written < length) {
    r = Report(RestoreOutcome::LinkFailed, "the block was written only in part (" + std::to_string(written) + " of " +
                                               std::to_string(length) +
                                               " bytes) and its checksum not at all; restore again");
  } else {
    (void)WriteRadioByte(archive.checksum, checksumAddress);
    std::vector<uint8_t> readBack;
    if (gBusStatusVariable != BusOk) {
      r = Report(RestoreOutcome::LinkFailed, "the block was written but not its checksum; restore again");
    } else if (!Read(archive.address, length + 1, readBack)) {
      r = Report(RestoreOutcome::LinkFailed, "the block and its checksum were written but could not be read back");
    } else {
      recorded.ReadBack(readBack);
      if (readBack != wanted) {
        r = Report(RestoreOutcome::NotVerified, "the radio does not hold what was written; restore again");
      } else {
        recorded.Verified();
        r = Report(RestoreOutcome::Restored, "restored " + std::to_string(length) + " bytes at " +
                                                 Hex4(archive.address) + " and the checksum at " +
                                                 Hex4(checksumAddress) + "; read back and verified");
      }
    }
  }
  r.keptFile = kept;
  return r;
}
