#include "radiolink/link_cancel.h"

#include "radiolink/radio_memory_map.h"
#include "screen/keyboard.h"

bool LinkCancelRequested(uint16_t opcode) {
  switch (opcode) {
    case kWriteOpcode:
    case kWriteXOpcode:
    case kKeyOpcode:
    case kResetOpcode:
      return false;
    default:
      return EscapeTypedSinceKeyWait();
  }
}
