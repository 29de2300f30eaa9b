// One line of text to a test set and one line back, each with its deadline.
// The links (liblxi's raw socket and VXI-11, a serial GPIB adapter) know
// nothing of SCPI; instrument_session.* speaks it over any of them.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "instrument/instrument_address.h"

class SerialPorts;

enum class LinkResult {
  Ok,
  TimedOut,      // nothing (or no whole line) came back in time
  Disconnected,  // the connection is gone; nothing more can be said
};

// The longest answer line believed; anything longer is garbage.
constexpr size_t kMaxAnswerBytes = 512;

class InstrumentLink {
 public:
  virtual ~InstrumentLink() = default;
  // Sends command with its line end, within timeoutMs.
  virtual LinkResult Send(std::string_view command, int timeoutMs) = 0;
  // One answer line, without its line end, within timeoutMs. A line longer
  // than kMaxAnswerBytes comes back cut there (the caller calls it garbage).
  virtual LinkResult Receive(std::string& answer, int timeoutMs) = 0;
};

// Opens the link an address names, within timeoutMs; nullptr when it
// cannot: no connection to the network address, or a serial GPIB adapter
// that takes nothing. The adapter is driven through ports (the program's
// own serial layer) at 115200 bits per second.
std::unique_ptr<InstrumentLink> OpenInstrumentLink(const InstrumentAddress& address, SerialPorts& ports,
                                                   int timeoutMs);
