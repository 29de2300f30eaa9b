// One use of the radio link from the command line: the device opened, the
// radio stopped at 1200 bits per second (and moved to 9600 when asked and
// the adapter keeps up), memory read, and the radio reset at the end.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "radiolink/bus_status.h"

class TermiosSerialPorts;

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
