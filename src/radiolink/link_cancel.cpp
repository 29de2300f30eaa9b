#include "radiolink/link_cancel.h"

#include "radiolink/radio_memory_map.h"
#include "screen/keyboard.h"

namespace {

// Whether the exchange begun last may be left unmade.
bool gMayBeLeftUnmade = false;

bool MayBeLeftUnmade(uint16_t opcode) {
  switch (opcode) {
    case kWriteOpcode:
    case kWriteXOpcode:
    case kKeyOpcode:
    case kResetOpcode:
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

bool QuietWaitCancelRequested() { return gMayBeLeftUnmade && EscapeTypedSinceKeyWait(); }

void ResetLinkCancelState() { gMayBeLeftUnmade = false; }
