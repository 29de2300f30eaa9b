/*
 * Checks whether a radio answers a stop command and an identity read at low speed, then reports
 * the result once, on a usable port or not.
 */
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
    // Sent even when the stop seemed to fail, as its reply alone may have been lost.
    ResetRadio();
  }
  std::string device, cause;
  if (answered || !RadioPortProblem(device, cause)) device.clear();
  LinkReport().CommunicationsTested(answered, device);
  return answered;
}
