#include "radiolink/radio_readout.h"

#include "radiolink/radio_commands.h"
#include "radiolink/radio_link_state.h"

RadioReadoutState gRadioReadout;

void ResetRadioReadoutState() { gRadioReadout = RadioReadoutState{}; }

bool ReadRadioWord(uint16_t address, uint16_t& word) {
  uint8_t high = 0, low = 0;
  ReadRadioByte(high, address);
  if (gBusStatusVariable != BusOk) return false;
  ReadRadioByte(low, static_cast<uint16_t>(address + 1));
  if (gBusStatusVariable != BusOk) return false;
  word = static_cast<uint16_t>(high << 8 | low);
  return true;
}
