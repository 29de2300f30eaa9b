// The radio's half-duplex bus as a signal: every character either side sends
// is a frame of bits in time, and the line is a space (low) wherever any
// frame drives it low, as on a wired-AND bus. A receiver samples the line at
// its own speed and format, so a character sent at another speed or format
// arrives garbled, with parity or framing errors, exactly as on a real wire.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/line_format.h"

// Who hears a frame: the PC's receiver (through the interface box's loop
// back), the radio's receiver, or both.
enum Audience : uint8_t { kHeardByPc = 1, kHeardByRadio = 2, kHeardByBoth = 3 };

struct WireFrame {
  int64_t start = 0;
  double bitNs = 0;
  uint16_t bits = 0;  // FrameBitPattern
  uint8_t bitCount = 0;
  uint8_t audience = kHeardByBoth;

  int64_t BitStart(int k) const;
  int64_t End() const { return BitStart(bitCount); }
  // Index of the bit sent at t, or -1 outside the frame.
  int BitAt(int64_t t) const;
};

WireFrame MakeFrame(uint8_t ch, const LineFormat& format, int64_t start, uint8_t audience,
                    uint8_t damage = kDamageNone);

class Wire {
 public:
  void Add(const WireFrame& frame) { frames_.push_back(frame); }
  bool LowAt(int64_t t, uint8_t audience) const;
  // The earliest time from t on at which a known frame drives the line low.
  std::optional<int64_t> NextLow(int64_t t, uint8_t audience) const;
  // The earliest time from t on at which the line is a mark (high).
  int64_t NextHigh(int64_t t, uint8_t audience) const;
  // Drops the frames that ended before t.
  void Forget(int64_t before);
  // End of the last frame known, or 0 with none.
  int64_t LastEnd() const;
  size_t FrameCount() const { return frames_.size(); }

 private:
  std::vector<WireFrame> frames_;
};

// Line status bits of a received character, as the 8250 reports them.
enum ReceiveError : uint8_t {
  kOverrunError = 0x02,
  kParityError = 0x04,
  kFramingError = 0x08,
  kBreakSeen = 0x10,
};

struct ReceivedChar {
  uint8_t ch = 0;
  uint8_t errors = 0;  // ReceiveError bits
  int64_t at = 0;      // the middle of the stop bit, when a UART has it
};

// A UART's receiver: it waits for a falling edge, checks the start bit in
// its middle and samples every further bit in its middle at its own speed.
class WireReceiver {
 public:
  explicit WireReceiver(uint8_t audience) : audience_(audience) {}
  // The start edge of the next character, when the line has one by limit.
  std::optional<int64_t> FindEdge(const Wire& wire, int64_t limit);
  // Decodes the character that starts at edge (from FindEdge) in format, when
  // it is complete by limit; a false start (the line high again in the middle
  // of the start bit) moves the hunt on and yields no character.
  enum class Step { Waiting, FalseStart, Char };
  Step Decode(const Wire& wire, int64_t edge, const LineFormat& format, int64_t limit, ReceivedChar& out);
  // When the next character could complete, judged on the frames known now.
  std::optional<int64_t> NextCompletion(const Wire& wire, const LineFormat& format) const;
  int64_t HuntFrom() const { return huntFrom_; }
  // Starts hunting afresh at t (a receiver switched on at t).
  void Restart(int64_t t);

 private:
  uint8_t audience_;
  int64_t huntFrom_ = 0;
  bool needIdle_ = false;  // after a framing error, wait for a mark first
};
