#include "radiolink/communications_test.h"

#include <array>

#include "radiolink/radio_commands.h"
#include "radiolink/radio_link_state.h"
#include "radiolink/radio_memory_map.h"
#include "ui/status_prompt.h"

bool CommunicationsTest() {
  UseLowSpeed();
  SendStop();
  bool answered = gBusStatusVariable == BusOk;
  if (answered) {
    std::array<uint8_t, kRadioIdentityBlockSize> identity{};
    ReadRadioBlock(identity, kRadioIdentityBlockSize, kRadioIdentityBlock);
    answered = gBusStatusVariable == BusOk;
  }
  ResetRadio();
  ShowStatus(false, false, answered ? 33 : 34);
  return answered;
}
