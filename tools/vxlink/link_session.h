// One use of the radio link from the command line: the device opened, the
// radio stopped at 1200 bits per second (and moved to 9600 when asked and
// the adapter keeps up), memory read, and the radio reset at the end.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/posix/guardian_process.h"
#include "platform/posix/line_platform.h"
#include "radiolink/bus_status.h"

class TermiosSerialPorts;

// The line platform of a command that talks to the radio: an end signal
// (Ctrl-C, a closed terminal, kill) asks it to end, and the time its radio
// work may still take bounds the end.
class SignalledLinePlatform : public LinePlatform {
 public:
  using LinePlatform::LinePlatform;
  int EndRequest() const override;
  void SetEndAllowanceMs(int ms) override;
};

// What leaves the radio safe however a command ends: made before the
// device is open, the guardian process (SIGKILL, a crash) and the end
// signals caught (the command then unwinds by itself).
class LinkGuard {
 public:
  LinkGuard();
  ~LinkGuard();
  LinkGuard(const LinkGuard&) = delete;
  LinkGuard& operator=(const LinkGuard&) = delete;
  // Hands the guardian the ports' devices as they are opened.
  void Watch(TermiosSerialPorts& ports);
  // After CloseLinkSession: ends vxlink as an end signal that came asked
  // (never returns then); otherwise returns.
  void EndAsAsked(TermiosSerialPorts& ports);

 private:
  GuardianProcess guardian_;
  bool guarded_ = false;
};

struct LinkOptions {
  std::string device = "/dev/ttyS0";
  uint16_t speed = 1200;
  bool trace = false;
};

// "" when the radio answered the stop (and the speed change); otherwise the
// one line that tells what went wrong.
std::string OpenLinkSession(TermiosSerialPorts& ports, const LinkOptions& options);
// Resets the radio unless it is plainly not there, puts the ports back.
void CloseLinkSession(TermiosSerialPorts& ports);

// count bytes of radio memory from address on into bytes, 16 at a time,
// stopping at the first failure (bytes then holds what was read before it).
BusStatus ReadRadioMemory(uint16_t address, size_t count, std::vector<uint8_t>& bytes);

// The line for a failed exchange, e.g. "/dev/ttyUSB0: no answer from the
// radio (Serial Bus Error $2 - No Acknowledge). Is it connected and switched on?"
std::string BusFailureText(BusStatus status, const std::string& device);

// Every packet, as it crosses the line, on out with its time since the start.
void StartPacketTrace(std::FILE* out);
