// Input: bytes 0..6 are the request (opcode, count and address, each high
// byte first, then the number of data bytes sent), byte 7 the size of the
// buffer the reply goes to; the rest is the reply frame as received. A reply
// that is taken answers that request and is exactly the frame its own bytes
// make; one that is not leaves the buffer as it was.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "radiolink/bus_packet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  const auto opcode = static_cast<uint16_t>(data[0] << 8 | data[1]);
  const auto count = static_cast<uint16_t>(data[2] << 8 | data[3]);
  const auto address = static_cast<uint16_t>(data[4] << 8 | data[5]);
  const ExpectedReply expected = ExpectedReplyTo(opcode, count, address, data[6]);
  const std::span<const uint8_t> chars(data + 8, size - 8);

  std::vector<uint8_t> buffer(data[7], 0xA5);
  const std::vector<uint8_t> before = buffer;
  const BusStatus status = DecodeReply(chars, buffer, expected);
  if (status != BusOk) {
    if (buffer != before) __builtin_trap();
    return 0;
  }

  std::array<uint8_t, 1 + kMaxPacketBytes> whole{};
  if (DecodeReply(chars, whole) != BusOk) __builtin_trap();
  const uint8_t dataCount = whole[3];
  if (whole[1] != (opcode >> 8) || whole[2] != (opcode & 0xFF) || whole[4] != (address >> 8) ||
      whole[5] != (address & 0xFF) || !expected.Allows(dataCount)) {
    __builtin_trap();
  }
  std::array<uint8_t, 2 * (kMaxPacketBytes + 1)> again{};
  const size_t length = EncodePacket(again, std::span<const uint8_t>(whole.data() + 6, dataCount), address, dataCount,
                                     opcode, chars[0]);
  if (length != chars.size() || !std::equal(chars.begin(), chars.end(), again.begin())) __builtin_trap();
  if (!buffer.empty() && buffer[0] != 0xA5) __builtin_trap();
  for (size_t i = 1; i < buffer.size(); ++i) {
    if (buffer[i] != (i < 6u + dataCount ? whole[i] : 0xA5)) __builtin_trap();
  }
  return 0;
}
