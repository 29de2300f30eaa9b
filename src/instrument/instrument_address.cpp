/*
 * Turns an instrument's address text into an InstrumentAddress and back. ParseInstrumentAddress
 * picks a parser by prefix: Gpib cuts its fixed form by position, while Tcpip works on the pieces
 * that Fields splits at each "::". Fixed words match in upper or lower case, and a refusal comes
 * with an AddressFault for the part that failed.
 */
#include "instrument/instrument_address.h"

#include <cctype>
#include <charconv>
#include <string>
#include <vector>

namespace {

bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// The whole text must be a number, and five characters at most keep it well inside an int. value
// can be overwritten even when the answer is false, as by 70000 for a port.
bool Number(std::string_view text, int low, int high, int& value) {
  if (text.empty() || text.size() > 5) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && value >= low && value <= high;
}

bool HostText(std::string_view host) {
  if (host.empty() || host.size() > 253 || host.front() == '-') return false;
  for (const char c : host) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != ':') return false;
  }
  return true;
}

// Empty pieces are kept, so "TCPIP::::inst0" gives three fields and is refused for its empty host.
// The views point into text's characters and must not outlive them.
std::vector<std::string_view> Fields(std::string_view text) {
  std::vector<std::string_view> fields;
  for (;;) {
    const size_t at = text.find("::");
    fields.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return fields;
    text.remove_prefix(at + 2);
  }
}

bool Tcpip(const std::vector<std::string_view>& f, InstrumentAddress& into, AddressFault& why) {
  if (f.size() < 3 || f.size() > 4 || !HostText(f[1])) {
    why = AddressFault::TcpipForm;
    return false;
  }
  into.host = std::string(f[1]);
  if (f.size() == 4) {
    if (!SameWord(f[3], "SOCKET") || !Number(f[2], 1, 65535, into.port)) {
      why = AddressFault::SocketPort;
      return false;
    }
    into.transport = InstrumentTransport::RawSocket;
    return true;
  }
  const std::string_view device = f[2];
  int n = 0;
  // At least one digit must follow "inst". The name is rebuilt from the number, so "INST07"
  // becomes "inst7".
  if (device.size() < 5 || !SameWord(device.substr(0, 4), "inst") || !Number(device.substr(4), 0, 99, n)) {
    why = AddressFault::Vxi11Device;
    return false;
  }
  into.transport = InstrumentTransport::Vxi11;
  into.deviceName = "inst" + std::to_string(n);
  return true;
}

bool Gpib(std::string_view text, InstrumentAddress& into, AddressFault& why) {
  // "GPIB::14 on COM2"
  why = AddressFault::GpibForm;
  // In the example the space is at 8, so the address is the 2 characters from 6, and rest is " on
  // COM2", 8 long with the port digit at 7. The prefix has no space, so space - 6 cannot go below
  // zero.
  const size_t space = text.find(' ');
  if (space == std::string_view::npos) return false;
  const std::string_view address = text.substr(6, space - 6);
  std::string_view rest = text.substr(space);
  if (!rest.starts_with(" ") || rest.size() != 8 || !SameWord(rest.substr(1, 3), "on ") ||
      !SameWord(rest.substr(4, 3), "COM")) {
    return false;
  }
  if (!Number(address, 0, 30, into.gpibAddress) || !Number(rest.substr(7), 1, 2, into.com)) return false;
  into.transport = InstrumentTransport::SerialGpib;
  return true;
}

}  // namespace

// Parsing fills a local copy, so into is unchanged on failure, while why is set either way.
bool ParseInstrumentAddress(std::string_view text, InstrumentAddress& into, AddressFault& why) {
  InstrumentAddress parsed;
  bool ok = false;
  if (text.size() > 6 && SameWord(text.substr(0, 6), "GPIB::")) {
    ok = Gpib(text, parsed, why);
  } else if (text.size() > 7 && SameWord(text.substr(0, 7), "TCPIP::")) {
    ok = Tcpip(Fields(text), parsed, why);
  } else {
    why = AddressFault::UnknownKind;
  }
  if (ok) {
    into = parsed;
    why = AddressFault::None;
  }
  return ok;
}

// Gives the normalised form, not the text as typed: "gpib::05 on com1" comes back as "GPIB::5 on
// COM1".
std::string InstrumentAddressText(const InstrumentAddress& a) {
  switch (a.transport) {
    case InstrumentTransport::RawSocket: return "TCPIP::" + a.host + "::" + std::to_string(a.port) + "::SOCKET";
    case InstrumentTransport::Vxi11: return "TCPIP::" + a.host + "::" + a.deviceName;
    case InstrumentTransport::SerialGpib:
      return "GPIB::" + std::to_string(a.gpibAddress) + " on COM" + std::to_string(a.com);
  }
  return "";
}
