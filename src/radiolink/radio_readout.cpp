/*
 * Holds the global readout state and builds 16-bit values from single-byte radio reads.
 */
#include "radiolink/radio_readout.h"

#include "base/software_version.h"

#include "radiolink/radio_commands.h"
#include "radiolink/radio_link_state.h"

RadioReadoutState gRadioReadout;

void ResetRadioReadoutState() { gRadioReadout = RadioReadoutState{}; }

void SetRadioIdentityTexts(const Text<17>& serial, uint8_t versionByte) {
  gRadioReadout.RadioSerialText = serial;
  gRadioReadout.RadioSoftwareText = SoftwareVersionText(versionByte);
}

void ClearRadioIdentityTexts() {
  gRadioReadout.RadioSerialText = Text<17>::Blank();
  gRadioReadout.RadioSoftwareText = Text<10>::Blank();
}

bool ReadRadioWord(uint16_t address, uint16_t& word) {
  uint8_t high = 0, low = 0;
  if (ReadRadioByte(high, address) != BusOk) return false;
  // At 0xFFFF the cast wraps to 0x0000; ReadPointerWord rules that out beforehand.
  if (ReadRadioByte(low, static_cast<uint16_t>(address + 1)) != BusOk) return false;
  // Reached only after both reads succeeded, so a failure leaves word untouched; 0x12 then 0x34
  // gives 0x1234.
  word = static_cast<uint16_t>(high << 8 | low);
  return true;
}
