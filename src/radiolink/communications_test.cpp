#include "radiolink/communications_test.h"

#include <array>
#include <string>

#include "radiolink/link_reporter.h"
#include "radiolink/radio_commands.h"
#include "radiolink/radio_link_state.h"
#include "radiolink/radio_memory_map.h"
#include "radiolink/serial_driver.h"

bool CommunicationsTest() {
  UseLowSpeed();
  // A device that cannot be used is told without waiting for a radio.
  bool answered = RadioPortUsable();
  if (answered) {
    answered = SendStop() == BusOk;
    if (answered) {
      std::array<uint8_t, kRadioIdentityBlockSize> identity{};
      answered = ReadRadioBlock(identity, kRadioIdentityBlockSize, kRadioIdentityBlock) == BusOk;
    }
    ResetRadio();
  }
  std::string device, cause;
  if (!answered && RadioPortProblem(device, cause)) {
    // The message as ever, and on its free second line the port and device;
    // PC CONFIG shows why beside the port.
    LinkReport().StatusMessageWith(34, LineText(" " + device.substr(0, 36)));
    return answered;
  }
  LinkReport().StatusMessage(answered ? 33 : 34, false, false);
  return answered;
}
