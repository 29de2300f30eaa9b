// Test helpers that play the PC's side of the bus directly on a SimBus:
// build request characters, send them one at a time after each echo, and
// collect what comes back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/line_format.h"
#include "sim/radio_protocol.h"
#include "sim/sim_bus.h"

// Lead byte, then header, data and checksum as character pairs.
inline std::string RequestChars(uint8_t opcode, uint8_t count, uint16_t address, const std::vector<uint8_t>& data = {}) {
  std::vector<uint8_t> bytes = {0x00, opcode, count, static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)};
  bytes.insert(bytes.end(), data.begin(), data.end());
  unsigned sum = 0;
  for (uint8_t b : bytes) sum += b;
  bytes.push_back(static_cast<uint8_t>(0x100 - (sum & 0xFF)));
  std::vector<uint8_t> chars = {kRequestLead};
  for (uint8_t b : bytes) AppendEncodedByte(chars, b);
  return std::string(chars.begin(), chars.end());
}

struct Heard {
  std::string echo;                  // what came back while sending
  std::vector<ReceivedChar> reply;   // what came after
  std::string ReplyText() const {
    std::string s;
    for (const ReceivedChar& c : reply) s.push_back(static_cast<char>(c.ch));
    return s;
  }
  // The reply's bytes after the lead byte, decoded pairwise.
  std::vector<uint8_t> ReplyBytes() const {
    std::vector<uint8_t> b;
    for (size_t i = 1; i + 1 < reply.size(); i += 2) b.push_back(DecodePair(reply[i].ch, reply[i + 1].ch));
    return b;
  }
};

// Sends each character when the previous one has fully left, takes what the
// PC's receiver got meanwhile as echo, then listens for listenNs.
inline Heard Talk(SimBus& bus, const std::string& chars, const LineFormat& format, int64_t& now,
                  int64_t listenNs = 1500000000) {
  Heard h;
  for (char ch : chars) {
    now = bus.PcTransmit(static_cast<uint8_t>(ch), format, now) + 1000;
    bus.Advance(now, format);
    for (const ReceivedChar& c : bus.PcReceived()) h.echo.push_back(static_cast<char>(c.ch));
    bus.PcReceived().clear();
  }
  now += listenNs;
  bus.Advance(now, format);
  h.reply.assign(bus.PcReceived().begin(), bus.PcReceived().end());
  bus.PcReceived().clear();
  return h;
}
