// Esc typed while the link works ends the link work the technician is
// waiting for: the exchanges not yet begun are not made, and a wait for a
// busy bus to go quiet, before anything of its request is sent, ends at once.
// Exchanges that write radio memory, key or de-key the transmitter, reset
// the radio or change its speed always go out, so a block and its checksum are written whole and
// the way out of a radio screen is never cut short.
#pragma once

#include <cstdint>

// Called as an exchange with this opcode begins: true when Esc was typed
// since the program last waited for a key and the exchange may be left
// unmade. Looks at the keyboard without waiting.
bool LinkCancelRequested(uint16_t opcode);
// The same for the exchange begun last, while it waits for a quiet bus.
bool QuietWaitCancelRequested();

// While one lives, an end of the program asked for (a signal, a lost
// terminal) cancels link work as Esc does: for work such as the
// identification, whose reads need no finishing, so that the radio's reset
// fits in the short time the program is given to end.
class EndCancelsLinkWork {
 public:
  EndCancelsLinkWork();
  ~EndCancelsLinkWork();
  EndCancelsLinkWork(const EndCancelsLinkWork&) = delete;
  EndCancelsLinkWork& operator=(const EndCancelsLinkWork&) = delete;

 private:
  bool saved_;
};

// No exchange begun yet, and no end cancelling link work.
void ResetLinkCancelState();
