/*
 * Sizes requests by opcode, converts bytes to and from their two-character form, and builds
 * complete replies, whose checksum is summed over the bytes before they are encoded.
 */
#include "sim/radio_protocol.h"

std::optional<int> RequestDataLength(uint8_t opcode, uint8_t count) {
  switch (opcode) {
    case kOpStop:
    case kOpReset:
    case kOpTune:
    case kOpRead: return 0;
    case kOpSpeed:
    case kOpRxTest:
    case kOpKey: return 2;
    case kOpWriteRam:
    case kOpWrite: return count;
    default: return std::nullopt;
  }
}

void AppendEncodedByte(std::vector<uint8_t>& chars, uint8_t b) {
  chars.push_back(static_cast<uint8_t>(0x30 + (b >> 4)));
  chars.push_back(static_cast<uint8_t>(0x30 + (b & 0x0F)));
}

uint8_t DecodePair(uint8_t c1, uint8_t c2) { return static_cast<uint8_t>((c1 - 0x30) * 16 + (c2 - 0x30)); }

std::vector<uint8_t> EncodeReply(uint8_t opcode, uint16_t address, std::span<const uint8_t> data) {
  const uint8_t header[5] = {0x00, opcode, static_cast<uint8_t>(data.size()), static_cast<uint8_t>(address >> 8),
                             static_cast<uint8_t>(address)};
  std::vector<uint8_t> chars;
  chars.reserve(1 + 2 * (data.size() + 6));
  chars.push_back(kReplyLead);
  unsigned sum = 0;
  for (uint8_t b : header) {
    AppendEncodedByte(chars, b);
    sum += b;
  }
  for (uint8_t b : data) {
    AppendEncodedByte(chars, b);
    sum += b;
  }
  // With opcode 0x21, address 0 and no data the sum is 0x21, so 0xDF goes out as 0x3D 0x3F. The
  // lead is not in the sum. A sum of 0 gives 0x100, which the cast cuts to 0.
  AppendEncodedByte(chars, static_cast<uint8_t>(0x100 - (sum & 0xFF)));
  return chars;
}
