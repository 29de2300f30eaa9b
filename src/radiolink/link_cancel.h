// Esc typed while the link works ends the link work the technician is
// waiting for: the exchanges not yet begun are not made. Those that write
// radio memory, key or de-key the transmitter or reset the radio always go
// out, so a block and its checksum are written whole and the way out of a
// radio screen is never cut short.
#pragma once

#include <cstdint>

// True when Esc was typed since the program last waited for a key and an
// exchange with this opcode may be left unmade. Looks at the keyboard without
// waiting.
bool LinkCancelRequested(uint16_t opcode);
