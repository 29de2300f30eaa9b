#include "radiolink/radio_pointers.h"

#include <utility>

#include "radiolink/link_reporter.h"
#include "radiolink/radio_commands.h"
#include "radiolink/radio_link_state.h"
#include "radiolink/radio_memory_map.h"
#include "radiolink/radio_readout.h"

namespace {

// The identity, low-port alignment and band-limit blocks with their checksums.
constexpr uint32_t kFixedBlocksFirst = kRadioIdentityBlock;
constexpr uint32_t kFixedBlocksLast = kRadioBandVariantByte + kRadioBandLimitBlockSize;
constexpr uint32_t kMemoryLast = 0xFFFF;

constexpr uint16_t kScratchPointerOffset = 0x1B;
constexpr uint16_t kModulationPointerOffset = 0x1D;
// The control block's pointer words run from offset 0 to the signal
// strength word at 0x21..0x22.
constexpr uint32_t kControlBlockWordsLast = 0x22;
// The pointer words themselves (first and last byte): the channel pointer
// slot's, the scratch channel's and modulation bytes', the signal strength's.
constexpr std::pair<uint32_t, uint32_t> kControlBlockWords[] = {{0x00, 0x01}, {0x1B, 0x1E}, {0x21, 0x22}};
constexpr uint16_t kModulationFlagOffset = 8;
constexpr int kModulationControlBytes = 0x0B;
constexpr int kScratchRecordBytes = 7;

bool Overlaps(uint32_t first, uint32_t last, uint32_t blockFirst, uint32_t blockLast) {
  return first <= blockLast && blockFirst <= last;
}

bool RefusePointer(LinkNotice why) {
  LinkReport().Notice(why);
  return false;
}

bool InFixedBlocks(uint32_t first, uint32_t last) {
  return Overlaps(first, last, kFixedBlocksFirst, kFixedBlocksLast);
}

// first..last (inclusive) checked against FFFF and every place the program
// knows, the second alignment block when asked.
bool TargetUsable(uint32_t first, uint32_t last, bool againstSecondBlock) {
  if (last > kMemoryLast) return RefusePointer(LinkNotice::PointerPastEnd);
  bool inBlock = InFixedBlocks(first, last) || Overlaps(first, last, kRadioControlBlockPointer,
                                                        kRadioControlBlockPointer + 1u);
  const RadioReadoutState& r = gRadioReadout;
  if (r.PointersValid) {
    const uint32_t control = r.Pointers.ControlBlock;
    for (const auto& [from, to] : kControlBlockWords) {
      inBlock = inBlock || Overlaps(first, last, control + from, control + to);
    }
  }
  if (againstSecondBlock && r.SecondBlockLength > 0) {
    inBlock = inBlock || Overlaps(first, last, r.SecondBlockAddress,
                                  static_cast<uint32_t>(r.SecondBlockAddress) + r.SecondBlockLength);
  }
  if (inBlock) return RefusePointer(LinkNotice::PointerIntoBlock);
  return true;
}

bool PointersUsable() {
  if (gRadioReadout.PointersValid) return true;
  return RefusePointer(LinkNotice::ControlBlockUnusable);
}

bool WriteX(uint8_t value, uint16_t address) {
  return WriteRadioByteX(value, address) == BusOk;
}

}  // namespace

bool MayWriteThroughPointer(uint32_t address, int length) {
  return TargetUsable(address, address + static_cast<uint32_t>(length > 0 ? length - 1 : 0), true);
}

bool SecondBlockPlaceUsable(uint16_t address, int length) {
  return TargetUsable(address, static_cast<uint32_t>(address) + static_cast<uint32_t>(length), false);
}

bool PointerTarget(uint16_t pointer, uint32_t offset, int length, uint16_t& address) {
  const uint32_t first = static_cast<uint32_t>(pointer) + offset;
  if (first + static_cast<uint32_t>(length > 0 ? length - 1 : 0) > kMemoryLast) {
    return RefusePointer(LinkNotice::PointerPastEnd);
  }
  address = static_cast<uint16_t>(first);
  return true;
}

bool ReadPointerWord(uint16_t pointer, uint32_t offset, uint16_t& word) {
  uint16_t address = 0;
  return PointerTarget(pointer, offset, 2, address) && ReadRadioWord(address, word);
}

bool ReadRadioPointers() {
  RadioPointers& p = gRadioReadout.Pointers;
  gRadioReadout.PointersValid = false;
  if (!ReadRadioWord(kRadioControlBlockPointer, p.ControlBlock)) return false;
  const uint32_t controlLast = static_cast<uint32_t>(p.ControlBlock) + kControlBlockWordsLast;
  // Words read past FFFF or out of a block are no pointers of the radio's.
  const bool controlUsable = controlLast <= kMemoryLast && !InFixedBlocks(p.ControlBlock, controlLast);
  if (controlUsable) {
    if (!ReadRadioWord(p.ControlBlock, p.ChannelPointerSlot)) return false;
    if (!ReadPointerWord(p.ControlBlock, kScratchPointerOffset, p.ScratchChannel)) return false;
  }
  if (!ReadRadioWord(kRadioAuxPointer, p.AuxPointer)) return false;
  gRadioReadout.PointersValid = controlUsable;
  return true;
}

bool SetModulationFlag(int mode) {
  if (!PointersUsable()) return false;
  uint16_t m = 0, flagAddress = 0;
  if (!ReadPointerWord(gRadioReadout.Pointers.ControlBlock, kModulationPointerOffset, m)) return false;
  // The modulation control bytes run to M + 0x0A, which the low-port screen
  // writes next: all of them inside the memory map before the first write.
  uint16_t first = 0;
  if (!PointerTarget(m, 0, kModulationControlBytes, first) || !PointerTarget(m, kModulationFlagOffset, 1, flagAddress) ||
      !MayWriteThroughPointer(flagAddress, 1)) {
    return false;
  }
  uint8_t b = 0;
  if (ReadRadioByte(b, flagAddress) != BusOk) return false;
  uint8_t value = 0x80;
  if (mode == 2) value = static_cast<uint8_t>(b | 0x80);
  if (mode == 0) value = static_cast<uint8_t>(b & 0x7F);
  return WriteRadioByte(value, flagAddress) == BusOk;
}

bool UseScratchChannel(uint16_t n) {
  const RadioPointers& p = gRadioReadout.Pointers;
  const auto hi = static_cast<uint8_t>(n >> 8);
  const auto lo = static_cast<uint8_t>(n & 0xFF);
  if (!PointersUsable()) return false;
  const uint16_t s = p.ScratchChannel;
  // The whole record (bytes 0 to 6) and the slot are checked before the first write.
  if (!MayWriteThroughPointer(s, kScratchRecordBytes) || !MayWriteThroughPointer(p.ChannelPointerSlot, 2)) {
    return false;
  }
  return WriteX(hi, s) && WriteX(lo, static_cast<uint16_t>(s + 1)) && WriteX(hi, static_cast<uint16_t>(s + 2)) &&
         WriteX(lo, static_cast<uint16_t>(s + 3)) && WriteX(0x00, static_cast<uint16_t>(s + 6)) &&
         WriteX(static_cast<uint8_t>(s >> 8), p.ChannelPointerSlot) &&
         WriteX(static_cast<uint8_t>(s & 0xFF), static_cast<uint16_t>(p.ChannelPointerSlot + 1));
}

bool SetTestChannel(uint8_t kind, int channel) {
  if (kind <= 2) gRadioLink.RxTestActive = true;
  if (!PointersUsable()) return false;
  uint8_t band = 0;
  if (ReadRadioByte(band, kRadioBandVariantByte) == BusOk) {
    gRadioReadout.BandNibbles = {static_cast<uint16_t>(band >> 4), static_cast<uint16_t>(band & 0x0F)};
  }
  uint16_t word = 0;
  if (!ReadRadioWord(static_cast<uint16_t>(kRadioChannelWords + 2 * channel), word)) return false;
  return UseScratchChannel(word);
}
