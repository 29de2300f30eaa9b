// A radio for command-level tests on the ScriptedLine: 64 KiB of memory that
// the read and write commands reach, an acknowledgement for every other
// command, and a hook that can spoil the answer to any request.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "radiolink/bus_packet.h"
#include "radiolink/radio_memory_map.h"
#include "scripted_line.h"

class ScriptedRadio {
 public:
  explicit ScriptedRadio(ScriptedLine& line) : line_(line) {
    for (size_t i = 0; i < memory.size(); ++i) memory[i] = static_cast<uint8_t>(i * 7 + 3);
    line.responder = [this](const Request& r) { return Answer(r); };
  }

  // Given the request's number (1 = the first the radio heard) and request,
  // may change the reply; the memory has been updated by then.
  std::function<void(size_t, const Request&, Response&)> spoil;
  std::array<uint8_t, 65536> memory{};

  // The opcodes heard, in order, as text ("y.!").
  std::string Opcodes() const {
    std::string s;
    for (const Request& r : line_.requests) s += static_cast<char>(r.opcode & 0xFF);
    return s;
  }

 private:
  Response Answer(const Request& r) {
    const uint8_t op = static_cast<uint8_t>(r.opcode & 0xFF);
    std::vector<uint8_t> data;
    if (op == kReadOpcode) {
      data.push_back(0x00);
      for (int i = 1; i < r.count; ++i) data.push_back(memory[static_cast<uint16_t>(r.address + i - 1)]);
    } else if (op == kWriteOpcode || op == kWriteXOpcode) {
      for (size_t i = 1; i < r.data.size(); ++i) memory[static_cast<uint16_t>(r.address + i - 1)] = r.data[i];
    }
    Response reply;
    reply.chars = ScriptedLine::ReplyFrame(op, r.address, data);
    if (spoil) spoil(line_.requests.size(), r, reply);
    return reply;
  }

  ScriptedLine& line_;
};

// Ways to spoil a reply.
inline void Nak(Response& reply) { reply.chars = ScriptedLine::ReplyFrame(kNakCode, 0, {}); }
inline void Silence(Response& reply) { reply.chars.clear(); }
