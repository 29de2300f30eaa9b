// A test set on the network through liblxi: raw SCPI on a TCP port, or VXI-11.
#pragma once

#include <memory>
#include <string>

#include "instrument/instrument_link.h"

std::unique_ptr<InstrumentLink> OpenLxiLink(const InstrumentAddress& address, int timeoutMs, std::string& why);
