/*
 * Readies the radio for low-port keying through a fixed chain of writes, ending with the mode byte
 * found through the control block. A failed step returns at once and earlier writes are not
 * undone, so the caller must not key on false.
 */
#include "alignment/low_port_keying.h"

#include <cstdint>

#include "radiolink/keying.h"
#include "radiolink/radio_commands.h"
#include "radiolink/radio_pointers.h"
#include "radiolink/radio_readout.h"
#include "radiolink/radio_screen_visit.h"

namespace {
constexpr uint16_t kModulationControlOffset = 0x1D;
constexpr uint16_t kModulationModeOffset = 0x0A;
}  // namespace

bool PrepareLowPortKeying(bool showTransmitterLine, int channel) {
  if (!RadioVisitAllowsWrite()) return false;
  if (!SetModulationFlag(0)) return false;
  if (!SetTestChannel(0, channel)) return false;
  if (showTransmitterLine) {
    // Repeats the keyed state the screen already has, so the transmitter is not switched over
    // here.
    KeyTransmitter(gRadioReadout.ScreenKeyed != 0 ? Transmitter::On : Transmitter::Off, FrequencyFrom::Radio, channel);
  }
  // Bytes 4 and 5 of the scratch record, checked with it by SetTestChannel.
  const uint16_t scratch = gRadioReadout.Pointers.ScratchChannel;
  if (WriteRadioByteX(1, static_cast<uint16_t>(scratch + 4)) != BusOk) return false;
  if (WriteRadioByteX(1, static_cast<uint16_t>(scratch + 5)) != BusOk) return false;
  uint16_t m = 0, modeAddress = 0;
  if (!ReadPointerWord(gRadioReadout.Pointers.ControlBlock, kModulationControlOffset, m)) return false;
  if (!PointerTarget(m, kModulationModeOffset, 1, modeAddress) || !MayWriteThroughPointer(modeAddress, 1)) {
    return false;
  }
  uint8_t mode = 0;
  if (ReadRadioByte(mode, modeAddress) != BusOk) return false;
  // Clears bit 3 and sets bit 2, keeping the other bits: 0x0A becomes 0x06.
  return WriteRadioByteX(static_cast<uint8_t>((mode & 0xF7) | 0x04), modeAddress) == BusOk;
}
