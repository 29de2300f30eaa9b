// How characters look on a serial line: speed, data bits, parity and stop
// bits, and the bit pattern of one character as a transmitter sends it.
#pragma once

#include <cstdint>

enum class Parity : uint8_t { None, Odd, Even, Mark, Space };

struct LineFormat {
  double bitNs = 1e9 / 1200;  // length of one bit
  uint8_t dataBits = 7;
  Parity parity = Parity::Even;
  uint8_t stopBits = 1;

  // The radio's own format: 7 data bits, even parity, one stop bit.
  static LineFormat Radio(uint32_t bitRate);
  // What an 8250 sends with this divisor (0 counts as 65536; 115200 / divisor
  // bits per second) and line control register (bits 0-1 word length, bit 2
  // two stop bits, bit 3 parity on, bit 4 even, bit 5 stick parity).
  static LineFormat FromUart(uint16_t divisor, uint8_t lineControl);
  static LineFormat FromBitRate(uint32_t bitRate, uint8_t dataBits, Parity parity, uint8_t stopBits);

  // Start bit, data, parity and stop bits.
  int FrameBits() const { return 1 + dataBits + (parity == Parity::None ? 0 : 1) + stopBits; }
  int64_t FrameNs() const;
  uint32_t BitRate() const;
  bool operator==(const LineFormat&) const = default;
};

// Damage a fault can do to one character on the line.
enum FrameDamage : uint8_t {
  kDamageNone = 0,
  kDamageParity = 1,  // the parity bit inverted (the top data bit when there is none)
  kDamageStop = 2,    // the stop bit sent as a space: a framing error
};

// True when the parity bit for these data bits is a mark (1).
bool ParityBitFor(uint8_t data, const LineFormat& format);

// The character's bits in the order they are sent, bit 0 first: the start bit
// (0), the data bits from the lowest, the parity bit, the stop bits (1).
uint16_t FrameBitPattern(uint8_t ch, const LineFormat& format, uint8_t damage);
