#include "radiolink/link_cancel.h"

#include "radiolink/radio_memory_map.h"
#include "screen/keyboard.h"

namespace {

// Whether the exchange begun last may be left unmade.
bool gMayBeLeftUnmade = false;
bool gEndCancels = false;

bool MayBeLeftUnmade(uint16_t opcode) {
  switch (opcode) {
    case kWriteOpcode:
    case kWriteXOpcode:
    case kKeyOpcode:
    case kResetOpcode:
    // The PC's side changes speed after it whether it went out or not: left
    // unmade, the two sides would no longer hear each other.
    case kSpeedOpcode:
      return false;
    default:
      return true;
  }
}

}  // namespace

bool LinkCancelRequested(uint16_t opcode) {
  gMayBeLeftUnmade = MayBeLeftUnmade(opcode);
  return QuietWaitCancelRequested();
}

bool QuietWaitCancelRequested() {
  return gMayBeLeftUnmade && (EscapeTypedSinceKeyWait() || (gEndCancels && EndingProgram()));
}

EndCancelsLinkWork::EndCancelsLinkWork() : saved_(gEndCancels) { gEndCancels = true; }

EndCancelsLinkWork::~EndCancelsLinkWork() { gEndCancels = saved_; }

void ResetLinkCancelState() {
  gMayBeLeftUnmade = false;
  gEndCancels = false;
}
