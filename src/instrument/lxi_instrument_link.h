// A test set on the network through liblxi: raw SCPI on a TCP port, or VXI-11.
#pragma once

#include <memory>

#include "instrument/instrument_link.h"

// nullptr when no connection is made within timeoutMs.
std::unique_ptr<InstrumentLink> OpenLxiLink(const InstrumentAddress& address, int timeoutMs);
