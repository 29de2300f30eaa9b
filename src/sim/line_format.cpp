/*
 * Describes a serial line's speed and framing, and builds the bit sequence of one character on it.
 * A format comes either from UART register values or from a bit rate; both end in the bit time in
 * nanoseconds, from which frame time and rate are derived.
 */
#include "sim/line_format.h"

#include <cmath>

LineFormat LineFormat::Radio(uint32_t bitRate) { return FromBitRate(bitRate, 7, Parity::Even, 1); }

LineFormat LineFormat::FromUart(uint16_t divisor, uint8_t lineControl) {
  LineFormat f;
  // A divisor of 0 counts as 65536, the slowest speed. Divisor 12 gives about 104167 ns, which is
  // 9600 bit/s.
  const double d = divisor == 0 ? 65536.0 : divisor;
  // The same rational as 1e9 / rate, so equal speeds compare equal.
  f.bitNs = d * 1e9 / 115200.0;
  // Line control 0x1A, for example, decodes to 7 data bits, 1 stop bit and even parity.
  f.dataBits = static_cast<uint8_t>(5 + (lineControl & 0x03));
  f.stopBits = (lineControl & 0x04) ? 2 : 1;
  if ((lineControl & 0x08) == 0) {
    f.parity = Parity::None;
  } else if (lineControl & 0x20) {
    f.parity = (lineControl & 0x10) ? Parity::Space : Parity::Mark;
  } else {
    f.parity = (lineControl & 0x10) ? Parity::Even : Parity::Odd;
  }
  return f;
}

LineFormat LineFormat::FromBitRate(uint32_t bitRate, uint8_t dataBits, Parity parity, uint8_t stopBits) {
  LineFormat f;
  // Rate 0 is taken as 1 bit/s, which keeps the division finite.
  f.bitNs = 1e9 / (bitRate == 0 ? 1.0 : static_cast<double>(bitRate));
  f.dataBits = dataBits;
  f.parity = parity;
  f.stopBits = stopBits;
  return f;
}

int64_t LineFormat::FrameNs() const { return std::llround(FrameBits() * bitNs); }

uint32_t LineFormat::BitRate() const { return static_cast<uint32_t>(std::lround(1e9 / bitNs)); }

bool ParityBitFor(uint8_t data, const LineFormat& format) {
  int ones = 0;
  for (int i = 0; i < format.dataBits; ++i) ones += (data >> i) & 1;
  switch (format.parity) {
    // The parity bit brings the count of ones to an even number: 0x43 has three, so the bit is
    // set.
    case Parity::Even: return ones % 2 == 1;
    case Parity::Odd: return ones % 2 == 0;
    case Parity::Mark: return true;
    case Parity::Space:
    case Parity::None: return false;
  }
  return false;
}

// Bits are sent from bit 0 up, a set bit being a mark. 0x41 with 7 data bits, even parity and 1
// stop bit gives 0x282: data 0x82, parity 0 at bit 8, stop at bit 9. Parity damage makes it 0x382,
// stop damage 0x082.
uint16_t FrameBitPattern(uint8_t ch, const LineFormat& format, uint8_t damage) {
  const uint8_t mask = static_cast<uint8_t>((1u << format.dataBits) - 1);
  uint8_t data = ch & mask;
  uint32_t bits = 0;  // bit 0 is the start bit, a space
  int n = 1;
  // With no parity bit to invert, the damage goes into the top data bit instead.
  if ((damage & kDamageParity) && format.parity == Parity::None) {
    data = static_cast<uint8_t>(data ^ (1u << (format.dataBits - 1)));
  }
  bits |= static_cast<uint32_t>(data) << n;
  n += format.dataBits;
  if (format.parity != Parity::None) {
    bool p = ParityBitFor(data, format);
    if (damage & kDamageParity) p = !p;
    if (p) bits |= 1u << n;
    ++n;
  }
  for (int i = 0; i < format.stopBits; ++i, ++n) {
    // Only the first stop bit is damaged; a second one stays a mark.
    const bool spaced = i == 0 && (damage & kDamageStop);
    if (!spaced) bits |= 1u << n;
  }
  return static_cast<uint16_t>(bits);
}
