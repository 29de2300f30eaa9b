/*
 * Picks the opener by transport: serial GPIB uses ports, the two network forms share one that
 * takes timeoutMs. Only an opened link's address goes to the guard, so a failed attempt leaves the
 * remembered address alone.
 */
#include "instrument/instrument_link.h"

#include "instrument/instrument_guard.h"
#include "instrument/lxi_instrument_link.h"
#include "instrument/serial_gpib_link.h"

std::unique_ptr<InstrumentLink> OpenInstrumentLink(const InstrumentAddress& address, SerialPorts& ports,
                                                   int timeoutMs) {
  std::unique_ptr<InstrumentLink> link = address.transport == InstrumentTransport::SerialGpib
                                              ? OpenSerialGpibLink(address, ports)
                                              : OpenLxiLink(address, timeoutMs);
  // The guardian may have to reach it again should the program die.
  if (link) GuardedTestSetAt(address);
  return link;
}
