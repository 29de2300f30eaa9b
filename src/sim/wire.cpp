/*
 * Works out the level of a shared line from timed bit frames, and recovers characters from that
 * level as a UART would. MakeFrame lays a character out in time, Wire combines the frames its
 * listener can hear, and WireReceiver samples the result. A receiver is used in turns: FindEdge
 * gives a start edge, and Decode reads the character there and moves the hunt on. Both share
 * huntFrom_ and needIdle_, which NextCompletion only reads.
 */
#include "sim/wire.h"

#include <algorithm>
#include <cmath>

// Computed from the frame's start, not by adding up rounded bits, so rounding errors do not
// accumulate.
int64_t WireFrame::BitStart(int k) const { return start + std::llround(k * bitNs); }

int WireFrame::BitAt(int64_t t) const {
  // The end is not part of the frame, so a frame that follows at once does not overlap it.
  if (t < start || t >= End()) return -1;
  // An estimate, which the loops below bring into line with the rounded BitStart. With start 0 and
  // bitNs 2.4, bit 1 starts at 2, yet 2 / 2.4 truncates to 0.
  int k = static_cast<int>(static_cast<double>(t - start) / bitNs);
  if (k >= bitCount) k = bitCount - 1;
  while (k > 0 && BitStart(k) > t) --k;
  while (k + 1 < bitCount && BitStart(k + 1) <= t) ++k;
  return k;
}

WireFrame MakeFrame(uint8_t ch, const LineFormat& format, int64_t start, uint8_t audience, uint8_t damage) {
  WireFrame f;
  f.start = start;
  f.bitNs = format.bitNs;
  f.bits = FrameBitPattern(ch, format, damage);
  f.bitCount = static_cast<uint8_t>(format.FrameBits());
  f.audience = audience;
  return f;
}

namespace {
bool FrameLowAt(const WireFrame& f, int64_t t) {
  const int k = f.BitAt(t);
  // Bit 0 is sent first. Outside its frame a sender does not pull the line low.
  return k >= 0 && ((f.bits >> k) & 1) == 0;
}
}  // namespace

bool Wire::LowAt(int64_t t, uint8_t audience) const {
  return std::any_of(frames_.begin(), frames_.end(),
                     [&](const WireFrame& f) { return (f.audience & audience) && FrameLowAt(f, t); });
}

std::optional<int64_t> Wire::NextLow(int64_t t, uint8_t audience) const {
  std::optional<int64_t> best;
  for (const WireFrame& f : frames_) {
    if (!(f.audience & audience) || f.End() <= t) continue;
    const int first = t <= f.start ? 0 : f.BitAt(t);
    for (int k = first; k < f.bitCount; ++k) {
      if ((f.bits >> k) & 1) continue;
      // When t lies inside a low bit, the answer is t itself, not that bit's start.
      const int64_t when = std::max(t, f.BitStart(k));
      if (!best || when < *best) best = when;
      break;
    }
  }
  return best;
}

int64_t Wire::NextHigh(int64_t t, uint8_t audience) const {
  // Step past every space that covers t until none does.
  for (bool moved = true; moved;) {
    moved = false;
    for (const WireFrame& f : frames_) {
      if (!(f.audience & audience)) continue;
      int k = f.BitAt(t);
      if (k < 0 || ((f.bits >> k) & 1)) continue;
      while (k < f.bitCount && ((f.bits >> k) & 1) == 0) ++k;
      // With spaces at 0-100 and 80-200, a start at 50 moves to 100, then to 200. A frame already
      // passed over may be low at the new time, hence another pass after a move.
      t = f.BitStart(k);
      moved = true;
    }
  }
  return t;
}

void Wire::Forget(int64_t before) {
  std::erase_if(frames_, [&](const WireFrame& f) { return f.End() < before; });
}

int64_t Wire::LastEnd() const {
  int64_t end = 0;
  for (const WireFrame& f : frames_) end = std::max(end, f.End());
  return end;
}

std::optional<int64_t> WireReceiver::FindEdge(const Wire& wire, int64_t limit) {
  int64_t t = huntFrom_;
  if (needIdle_) {
    t = wire.NextHigh(t, audience_);
    // The state stays as it was, so a later call looks again with the frames added since.
    if (t > limit) return std::nullopt;
    huntFrom_ = t;
    needIdle_ = false;
  }
  const std::optional<int64_t> edge = wire.NextLow(t, audience_);
  if (!edge || *edge > limit) {
    // Nothing low up to limit; frames added later start no earlier than it.
    huntFrom_ = std::max(huntFrom_, limit);
    return std::nullopt;
  }
  // The hunt stays on the edge, so a call after Step::Waiting finds it again.
  huntFrom_ = *edge;
  return edge;
}

WireReceiver::Step WireReceiver::Decode(const Wire& wire, int64_t edge, const LineFormat& format, int64_t limit,
                                        ReceivedChar& out) {
  // Start, data, optional parity and stop: 8 data bits without parity make 10, and the stop bit is
  // sampled 9.5 bits after the edge.
  const int n = 1 + format.dataBits + (format.parity == Parity::None ? 0 : 1) + 1;
  auto sampleTime = [&](int k) { return edge + std::llround((k + 0.5) * format.bitNs); };
  const int64_t done = sampleTime(n - 1);
  if (done > limit) return Step::Waiting;
  auto mark = [&](int k) { return !wire.LowAt(sampleTime(k), audience_); };
  if (mark(0)) {
    huntFrom_ = sampleTime(0);
    return Step::FalseStart;
  }
  uint8_t data = 0;
  for (int i = 0; i < format.dataBits; ++i) {
    if (mark(1 + i)) data = static_cast<uint8_t>(data | (1u << i));
  }
  uint8_t errors = 0;
  bool parityMark = false;
  if (format.parity != Parity::None) {
    parityMark = mark(1 + format.dataBits);
    if (parityMark != ParityBitFor(data, format)) errors |= kParityError;
  }
  const bool stopMark = mark(n - 1);
  if (!stopMark) {
    errors |= kFramingError;
    // A break holds the line low throughout: no data bit, no parity mark, no stop bit.
    if (data == 0 && !parityMark) errors |= kBreakSeen;
  }
  out = ReceivedChar{data, errors, done};
  // Resuming in mid stop bit, not at its end, catches the next start edge of a slightly faster
  // sender.
  huntFrom_ = done;
  // NextLow reports a line that is already low, so without this wait the rest of a low stop bit
  // would pass for a new start edge.
  needIdle_ = !stopMark;
  return Step::Char;
}

std::optional<int64_t> WireReceiver::NextCompletion(const Wire& wire, const LineFormat& format) const {
  const int64_t t = needIdle_ ? wire.NextHigh(huntFrom_, audience_) : huntFrom_;
  const std::optional<int64_t> edge = wire.NextLow(t, audience_);
  if (!edge) return std::nullopt;
  const int n = 1 + format.dataBits + (format.parity == Parity::None ? 0 : 1) + 1;
  // The same instant as Decode's last sample, (n - 1) + 0.5 bits after the edge.
  return *edge + std::llround((n - 0.5) * format.bitNs);
}

void WireReceiver::Restart(int64_t t) {
  huntFrom_ = t;
  needIdle_ = false;
}
