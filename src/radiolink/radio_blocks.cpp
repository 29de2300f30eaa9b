#include "radiolink/radio_blocks.h"
#include "files/texts.h"

#include <vector>

#include "radiolink/link_reporter.h"
#include "radiolink/radio_commands.h"
#include "radiolink/radio_link_state.h"
#include "radiolink/radio_memory_map.h"
#include "radiolink/radio_pointers.h"
#include "radiolink/radio_readout.h"

namespace {

constexpr uint16_t kRadioModelByte = 0xB60C;
// The low-port block's checksum is its own last byte.
constexpr int kLowPortChecksummed = kRadioLowPortBlockSize - 1;

// The block at address with its checksum byte, read whole and kept in read;
// false when a chunk failed.
bool ReadsMatching(uint16_t address, int length, bool& matches, std::vector<CheckedBlock>& read) {
  std::vector<uint8_t> bytes(static_cast<size_t>(length) + 1, 0);
  if (ReadRadioBlock(bytes, static_cast<int16_t>(bytes.size()), address) != BusOk) return false;
  matches = BlockMatchesChecksum(std::span<const uint8_t>(bytes).first(static_cast<size_t>(length)), bytes.back());
  read.push_back({address, std::move(bytes)});
  return true;
}

int SecondBlockLength(uint8_t version, uint8_t model) {
  if (version > 0x10) return 34;
  return model == 0x2B ? 31 : 29;
}

void KeepSecondBlockPlace(uint16_t address, int blockLength, int& length) {
  length = blockLength;
  gRadioReadout.SecondBlockAddress = address;
  gRadioReadout.SecondBlockLength = length;
}

// The same place from the band-limit block (which holds the pointer) and
// the identity block (the version and model bytes), as read.
bool SecondBlockPlaceFrom(std::span<const uint8_t> band, std::span<const uint8_t> identity, uint16_t& address,
                          int& length) {
  constexpr size_t kPointerAt = kRadioBatteryBlockPointer - kRadioBandVariantByte;
  constexpr size_t kVersionAt = kRadioVersionByte - kRadioIdentityBlock;
  constexpr size_t kModelAt = kRadioModelByte - kRadioIdentityBlock;
  static_assert(kPointerAt + 1 < kRadioBandLimitBlockSize && kVersionAt < kRadioIdentityBlockSize);
  address = static_cast<uint16_t>(band[kPointerAt] << 8 | band[kPointerAt + 1]);
  KeepSecondBlockPlace(address, SecondBlockLength(identity[kVersionAt], identity[kModelAt]), length);
  return true;
}

void Append(std::string& names, std::string_view name) {
  if (!names.empty()) names += ", ";
  names += name;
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
  if (version <= 0x10 && ReadRadioByte(model, kRadioModelByte) != BusOk) return false;
  KeepSecondBlockPlace(address, SecondBlockLength(version, model), length);
  return true;
}

std::string CheckRadioBlocks(std::span<const uint8_t> identity, std::vector<CheckedBlock>& read) {
  (void)RadioHighSpeed();
  UseHighSpeed();
  std::string names;
  bool matches = true;
  // The identity block was read whole at 1200 a moment ago: only its
  // checksum byte is read now.
  if (identity.size() == kRadioIdentityBlockSize) {
    uint8_t checksum = 0;
    if (ReadRadioByte(checksum, kRadioIdentityBlock + kRadioIdentityBlockSize) == BusOk) {
      std::vector<uint8_t> bytes(identity.begin(), identity.end());
      bytes.push_back(checksum);
      if (!BlockMatchesChecksum(identity, checksum)) Append(names, Say(TextId::block_identity));
      read.push_back({kRadioIdentityBlock, std::move(bytes)});
    }
  } else if (ReadsMatching(kRadioIdentityBlock, kRadioIdentityBlockSize, matches, read) && !matches) {
    Append(names, Say(TextId::block_identity));
  }
  if (ReadsMatching(kRadioLowPortBlock, kLowPortChecksummed, matches, read) && !matches) {
    Append(names, Say(TextId::block_low_port));
  }
  const bool bandRead = ReadsMatching(kRadioBandVariantByte, kRadioBandLimitBlockSize, matches, read);
  if (bandRead && !matches) Append(names, Say(TextId::block_band_limits));
  uint16_t second = 0;
  int length = 0;
  // The second block's pointer lies in the band-limit block, and the
  // version and model bytes in the identity block: taken from the bytes
  // read, asked of the radio only when those are missing.
  const bool placed = bandRead && identity.size() == kRadioIdentityBlockSize
                          ? SecondBlockPlaceFrom(read.back().bytes, identity, second, length)
                          : ReadSecondBlockPlace(second, length);
  // A pointer into the other blocks does not lead to a block of its own.
  if (placed && SecondBlockPlaceUsable(second, length) && ReadsMatching(second, length, matches, read) && !matches) {
    Append(names, Say(TextId::block_second_alignment));
  }
  return names;
}

void TellBlocksApart(const std::string& names) {
  if (names.empty()) return;
  (void)LinkReport().Ask({Question::BlocksApart, names});
}

void TellBlockApart() { LinkReport().Notice(LinkNotice::BlockApart); }

bool ConfirmWriteOverApartBlock() {
  if (LinkReport().Ask({Question::WriteOverApartBlock}) == Answer::Continue) return true;
  LinkReport().Notice(LinkNotice::NothingWrittenOverApartBlock);
  return false;
}
