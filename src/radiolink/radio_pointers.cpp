#include "radiolink/radio_pointers.h"

#include "radiolink/link_reporter.h"
#include "radiolink/radio_commands.h"
#include "radiolink/radio_link_state.h"
#include "radiolink/radio_memory_map.h"
#include "radiolink/radio_readout.h"
#include "screen/keyboard.h"

namespace {

// The identity, low-port alignment and band-limit blocks with their checksums.
constexpr uint32_t kFixedBlocksFirst = kRadioIdentityBlock;
constexpr uint32_t kFixedBlocksLast = kRadioBandVariantByte + kRadioBandLimitBlockSize;

bool Overlaps(uint32_t first, uint32_t last, uint32_t blockFirst, uint32_t blockLast) {
  return first <= blockLast && blockFirst <= last;
}

bool RefusePointer(const char* line1) {
  Beep();
  LinkReport().StatusLines(line1, " Nothing Written To Radio.", true, false);
  return false;
}

// first..last (inclusive) checked against FFFF and the fixed blocks, and the
// second alignment block when asked.
bool TargetUsable(uint32_t first, uint32_t last, bool againstSecondBlock) {
  if (last > 0xFFFF) return RefusePointer("Radio Pointer Runs Past FFFF.");
  bool inBlock = Overlaps(first, last, kFixedBlocksFirst, kFixedBlocksLast);
  const RadioReadoutState& r = gRadioReadout;
  if (againstSecondBlock && r.SecondBlockLength > 0) {
    inBlock = inBlock || Overlaps(first, last, r.SecondBlockAddress,
                                  static_cast<uint32_t>(r.SecondBlockAddress) + r.SecondBlockLength);
  }
  if (inBlock) return RefusePointer("Radio Pointer Aims Into A Block.");
  return true;
}

constexpr uint16_t kScratchPointerOffset = 0x1B;
constexpr uint16_t kModulationPointerOffset = 0x1D;
constexpr uint16_t kModulationFlagOffset = 8;
constexpr int kScratchRecordBytes = 7;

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

bool ReadRadioPointers() {
  RadioPointers& p = gRadioReadout.Pointers;
  gRadioReadout.PointersValid = false;
  if (!ReadRadioWord(kRadioControlBlockPointer, p.ControlBlock)) return false;
  if (!ReadRadioWord(p.ControlBlock, p.ChannelPointerSlot)) return false;
  if (!ReadRadioWord(static_cast<uint16_t>(p.ControlBlock + kScratchPointerOffset), p.ScratchChannel)) return false;
  if (!ReadRadioWord(kRadioAuxPointer, p.AuxPointer)) return false;
  gRadioReadout.PointersValid = true;
  return true;
}

bool SetModulationFlag(int mode) {
  if (!gRadioReadout.PointersValid) return false;
  uint16_t m = 0;
  if (!ReadRadioWord(static_cast<uint16_t>(gRadioReadout.Pointers.ControlBlock + kModulationPointerOffset), m)) {
    return false;
  }
  if (!MayWriteThroughPointer(static_cast<uint32_t>(m) + kModulationFlagOffset, 1)) return false;
  const auto flagAddress = static_cast<uint16_t>(m + kModulationFlagOffset);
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
  if (!gRadioReadout.PointersValid) return false;
  uint8_t band = 0;
  if (ReadRadioByte(band, kRadioBandVariantByte) == BusOk) {
    gRadioReadout.BandNibbles = {static_cast<uint16_t>(band >> 4), static_cast<uint16_t>(band & 0x0F)};
  }
  uint16_t word = 0;
  if (!ReadRadioWord(static_cast<uint16_t>(kRadioChannelWords + 2 * channel), word)) return false;
  return UseScratchChannel(word);
}
