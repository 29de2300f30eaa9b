#include "radiolink/communications_test.h"

#include <array>
#include <string>

#include "radiolink/radio_commands.h"
#include "radiolink/radio_link_state.h"
#include "radiolink/radio_memory_map.h"
#include "radiolink/serial_driver.h"
#include "ui/message_tables.h"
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
  std::string device, cause;
  if (!answered && RadioPortProblem(device, cause)) {
    // The message as ever, and on its free second line the port and device;
    // PC CONFIG shows why beside the port.
    gMessageLines.StatusLine1 = StatusMessage(34).Line1;
    gMessageLines.StatusLine2 = " " + device.substr(0, 36);
    ShowStatus(false, false, -1);
    return answered;
  }
  ShowStatus(false, false, answered ? 33 : 34);
  return answered;
}
