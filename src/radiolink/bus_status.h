// The result of one exchange with the radio, as every radio operation leaves
// it for its caller. Only the low byte is ever non-zero.
#pragma once

#include <cstdint>

enum BusStatus : uint16_t {
  BusOk = 0,
  BusParityError = 1,  // a reply character arrived with a parity error
  BusNoReply = 2,      // no reply lead byte within a second of the request
  BusCharTimeout = 3,  // a reply character came more than 255 ticks after the one before
  BusBadChecksum = 4,  // the reply failed its checksum
  BusNoEcho = 5,       // a sent character did not come back within 255 ticks
  BusCollision = 6,    // a wrong or damaged echo, or an overrun or framing error in the reply
  BusBusy = 7,         // the bus did not become quiet before sending
  BusNak = 8,          // the radio answered with a negative acknowledge
  BusNoProgram = 9,    // never produced by an exchange; it has a text of its own
  BusCancelled = 10,   // Esc was typed: the exchange was not started
  BusNotIdentified = 11,  // a write or key-on held back: the line's device was opened again since
                          // the radio was identified
};
