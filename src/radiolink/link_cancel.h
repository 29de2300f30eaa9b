// Esc typed while the link works ends the link work the technician is
// waiting for: the commands not yet begun are not sent. Commands that write
// radio memory or key the transmitter always go out, so a block and its
// checksum are written whole and a de-key is never lost.
#pragma once

#include <cstdint>

// True when Esc was typed since the program last waited for a key and the
// command with this opcode may be left unsent. Looks at the keyboard without
// waiting.
bool LinkCancelRequested(uint16_t opcode);
