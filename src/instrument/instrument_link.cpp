#include "instrument/instrument_link.h"

#include "instrument/lxi_instrument_link.h"
#include "instrument/serial_gpib_link.h"

std::unique_ptr<InstrumentLink> OpenInstrumentLink(const InstrumentAddress& address, SerialPorts& ports,
                                                   int timeoutMs) {
  if (address.transport == InstrumentTransport::SerialGpib) return OpenSerialGpibLink(address, ports);
  return OpenLxiLink(address, timeoutMs);
}
