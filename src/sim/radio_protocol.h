// The bus protocol as the radio speaks it: requests start with 0x04, replies
// with 0x1C, and every byte after the lead travels as two characters
// (0x30 + high nibble, 0x30 + low nibble); the last byte is the checksum
// that makes all bytes of the packet add up to 0.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

inline constexpr uint8_t kRequestLead = 0x04;
inline constexpr uint8_t kReplyLead = 0x1C;
inline constexpr uint8_t kNakOpcode = 0x25;

enum RadioOpcode : uint8_t {
  kOpStop = 0x21,       // '!'
  kOpReset = 0x23,      // '#'
  kOpSpeed = 0x2E,      // '.'
  kOpTune = 0x30,       // '0'
  kOpRxTest = 0x31,     // '1'
  kOpKey = 0x4C,        // 'L'
  kOpWriteRam = 0x58,   // 'X'
  kOpWrite = 0x59,      // 'Y'
  kOpRead = 0x79,       // 'y'
};

// Why the radio refused a request: the number it puts in its negative
// acknowledge, as the PC's error texts number them.
enum NakReason : uint8_t {
  kNakParity = 1,
  kNakChecksum = 4,
  kNakBadOpcode = 7,
  kNakRefused = 8,
};

// How many data bytes follow the header of a request with this opcode and
// count byte; nothing for an opcode the radio does not know.
std::optional<int> RequestDataLength(uint8_t opcode, uint8_t count);

// Two characters per byte, high nibble first.
void AppendEncodedByte(std::vector<uint8_t>& chars, uint8_t b);
// The pair c1 c2 as the PC decodes it, modulo 256.
uint8_t DecodePair(uint8_t c1, uint8_t c2);

// A whole reply: lead, header bytes 0x00, opcode, data count, address high
// and low, the data, the checksum.
std::vector<uint8_t> EncodeReply(uint8_t opcode, uint16_t address, std::span<const uint8_t> data);
