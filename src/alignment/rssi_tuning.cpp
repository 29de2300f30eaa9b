/*
 * Follows the radio's pointers to the signal reading, and turns the receive test frequency into a
 * channel word relative to the base frequency read from the radio.
 */
#include "alignment/rssi_tuning.h"

#include "files/texts.h"
#include "radiolink/radio_commands.h"
#include "radiolink/radio_link_state.h"
#include "radiolink/radio_memory_map.h"
#include "radiolink/radio_pointers.h"
#include "radiolink/radio_readout.h"
#include "screen/keyboard.h"
#include "ui/status_prompt.h"

namespace {
constexpr uint16_t kSignalPointerOffset = 0x21;
constexpr uint16_t kReadingOffset = 2;
constexpr uint8_t kUhfBand = 0xCC;
}  // namespace

bool LocateSignalReading(uint16_t& address) {
  uint16_t control = 0, signal = 0;
  if (!ReadRadioWord(kRadioControlBlockPointer, control)) return false;
  if (!ReadPointerWord(control, kSignalPointerOffset, signal)) return false;
  return PointerTarget(signal, kReadingOffset, 1, address);
}

bool ReceiveTestChannel(uint16_t& n, double& mhz, const char*& label, bool& outOfBand) {
  uint16_t base = 0;
  uint8_t band = 0;
  // A failed read returns before outOfBand is written, so the flag keeps the caller's value.
  if (!ReadRadioWord(kRadioBaseFrequency, base)) return false;
  (void)ReadRadioByte(band, kRadioBandVariantByte);
  if (gBusStatusVariable != BusOk) return false;
  const bool uhf = band == kUhfBand;
  label = uhf ? " 435.1" : " 150.1";
  mhz = uhf ? 435.1 : 150.1;
  // In kHz both frequencies are whole multiples of 5 kHz, so the word is exact.
  const long offsetKhz = (uhf ? 435100L : 150100L) - 25L * base;
  // The base counts 25 kHz steps: 17000 is 425000 kHz, leaving 10100 kHz to 435.1 MHz, so n is
  // 2020. The sign is tested by itself because -3 / 5 truncates to 0 and would pass as a channel.
  outOfBand = offsetKhz < 0 || offsetKhz / 5 > 0xFFFF;
  if (outOfBand) {
    Beep();
    ShowStatusLines(Say(TextId::rssi_outside_band_1), Say(TextId::rssi_outside_band_2), Blink::Yes, ClearAfter::No);
    return false;
  }
  n = static_cast<uint16_t>(offsetKhz / 5);
  return true;
}
