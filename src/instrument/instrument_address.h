// Where the test set is: a VISA-style resource text as a technician types it
// in PC CONFIG or on vxlink's command line.
//   TCPIP::10.0.0.5::5025::SOCKET   raw SCPI over TCP (port 1..65535)
//   TCPIP::10.0.0.5::inst0          VXI-11 (instN)
//   GPIB::14 on COM2                a serial GPIB adapter (++addr) on COM1 or COM2
#pragma once

#include <string>
#include <string_view>

enum class InstrumentTransport { RawSocket, Vxi11, SerialGpib };

struct InstrumentAddress {
  InstrumentTransport transport = InstrumentTransport::RawSocket;
  std::string host;        // a host name or IPv4/IPv6 address (RawSocket, Vxi11)
  int port = 5025;         // RawSocket
  std::string deviceName;  // Vxi11: "inst0"
  int gpibAddress = 0;     // SerialGpib: 0..30
  int com = 0;             // SerialGpib: 1 or 2
};

// Which form an address that is not taken misses; ui/instrument_words.*
// gives its words.
enum class AddressFault {
  None,
  UnknownKind,  // begins with neither TCPIP:: nor GPIB::
  TcpipForm,    // TCPIP:: without a host and a socket or device after it
  SocketPort,   // ...::SOCKET without a port of 1 to 65535
  Vxi11Device,  // a device other than inst0 to inst99
  GpibForm,     // not GPIB::N on COM1 or COM2 with N 0 to 30
};

// True with into filled when text is one of the forms above (the keywords
// in any case, nothing before or after); otherwise false with why. A host
// is letters, digits, '.', '-', ':' (IPv6) only.
bool ParseInstrumentAddress(std::string_view text, InstrumentAddress& into, AddressFault& why);
// The address written back in its canonical form.
std::string InstrumentAddressText(const InstrumentAddress& address);
