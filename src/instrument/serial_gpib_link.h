// A GPIB instrument behind a serial GPIB adapter that speaks the common
// "++" commands (++addr, ++auto, ++read eoi), driven through the program's own
// serial layer on COM1 or COM2. Let go, the instrument goes back to local
// (++loc), so that no end leaves its front panel locked.
#pragma once

#include <memory>

#include "instrument/instrument_link.h"

class SerialPorts;

// nullptr when the adapter takes nothing within a second.
std::unique_ptr<InstrumentLink> OpenSerialGpibLink(const InstrumentAddress& address, SerialPorts& ports);
