/*
 * Checks the simulated serial line from single bits up to a whole radio on a bus. Characters
 * become timed frames on a shared wire, and a receiver finds each starting edge and samples the
 * line in its own format, which need not be the sender's. The tests vary speed, parity, overlap
 * and damage, and look at the characters and error flags that come out. The last one sends a real
 * request in wrong settings and sees what the radio makes of it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "sim/line_format.h"
#include "sim/sim_bus.h"
#include "sim/wire.h"
#include "sim_test_talk.h"

namespace {

// Sends chars back to back in `sent` and returns what a receiver in `heard` makes of them.
std::vector<ReceivedChar> Carry(const std::vector<uint8_t>& chars, const LineFormat& sent, const LineFormat& heard,
                                int64_t gapNs = 0) {
  Wire wire;
  int64_t t = 1000;
  for (uint8_t ch : chars) {
    // Each frame starts where the one before ended, plus the gap, so with no gap a start bit
    // follows the stop bit directly.
    wire.Add(MakeFrame(ch, sent, t, kHeardByBoth));
    t += sent.FrameNs() + gapNs;
  }
  WireReceiver rx(kHeardByPc);
  std::vector<ReceivedChar> out;
  // The limit lies 100 of the receiver's own frames past the last character, so even a slow
  // receiver can finish what it started.
  const int64_t limit = t + 100 * heard.FrameNs();
  while (const std::optional<int64_t> edge = rx.FindEdge(wire, limit)) {
    ReceivedChar c;
    const WireReceiver::Step step = rx.Decode(wire, *edge, heard, limit, c);
    // The character would end after the limit, and nothing more is coming, so the loop stops here.
    if (step == WireReceiver::Step::Waiting) break;
    if (step == WireReceiver::Step::Char) out.push_back(c);
  }
  return out;
}

std::vector<uint8_t> AllSevenBitChars() {
  std::vector<uint8_t> v;
  for (int c = 0; c < 128; ++c) v.push_back(static_cast<uint8_t>(c));
  return v;
}

TEST(LineModel, MatchingFormatsCarryEveryCharacterIntact) {
  // The first FromUart argument divides 115200: 12 gives 9600 bits per second, 48 gives 2400 and
  // 96 gives 1200.
  const LineFormat formats[] = {
      LineFormat::Radio(1200), LineFormat::Radio(9600), LineFormat::FromUart(12, 0x03),
      LineFormat::FromUart(96, 0x0E),  // 7 data bits, odd parity, 2 stop bits
      LineFormat::FromUart(48, 0x3B),  // 8 data bits, space parity
  };
  for (const LineFormat& f : formats) {
    SCOPED_TRACE(f.BitRate());
    const std::vector<uint8_t> sent = AllSevenBitChars();
    const std::vector<ReceivedChar> got = Carry(sent, f, f);
    ASSERT_EQ(got.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
      EXPECT_EQ(got[i].ch, sent[i]);
      EXPECT_EQ(got[i].errors, 0);
    }
  }
}

TEST(LineModel, RadioFormatIsTenBitsAndMatchesTheUartSetting) {
  EXPECT_EQ(LineFormat::Radio(1200).FrameBits(), 10);
  EXPECT_EQ(LineFormat::Radio(1200), LineFormat::FromUart(96, 0x1A));
  EXPECT_EQ(LineFormat::Radio(9600), LineFormat::FromUart(12, 0x1A));
  // 0x04 in 7E1: start, 0010000, parity 1, stop.
  EXPECT_EQ(FrameBitPattern(0x04, LineFormat::Radio(1200), kDamageNone), 0b1100001000);
}

TEST(LineModel, EightBitsWithoutParityLookLikeParityErrorsToTheRadio) {
  const std::vector<uint8_t> sent = AllSevenBitChars();
  // Eight data bits without parity also make ten bits a frame, so the receiver stays in step. The
  // eighth data bit, 0 for these characters, falls where it expects parity: 0x03 with two ones
  // passes, 0x01 with one does not.
  const std::vector<ReceivedChar> got = Carry(sent, LineFormat::FromUart(96, 0x03), LineFormat::Radio(1200));
  ASSERT_EQ(got.size(), sent.size());
  for (size_t i = 0; i < sent.size(); ++i) {
    const bool oddOnes = __builtin_popcount(sent[i]) % 2 == 1;
    EXPECT_EQ(got[i].ch, sent[i]);
    EXPECT_EQ(got[i].errors, oddOnes ? kParityError : 0) << "char " << i;
  }
}

TEST(LineModel, WrongSpeedGarblesInBothDirections) {
  const std::vector<uint8_t> sent = {0x04, '0', '0', '2', '1', '0', '0'};
  // Slow characters at the fast receiver: long spaces, framing errors.
  const std::vector<ReceivedChar> fast = Carry(sent, LineFormat::Radio(1200), LineFormat::Radio(9600));
  ASSERT_FALSE(fast.empty());
  // One bit at 1200 lasts eight at 9600. The start bit and the two low zeros of 0x04 hold the line
  // down for 24 fast bits, so the fast receiver finds it still low at its stop bit.
  EXPECT_NE(fast[0].errors & kFramingError, 0);
  // Fast characters at the slow receiver: never the characters sent.
  const std::vector<ReceivedChar> slow = Carry(sent, LineFormat::Radio(9600), LineFormat::Radio(1200), 100000);
  ASSERT_FALSE(slow.empty());
  for (const ReceivedChar& c : slow) EXPECT_TRUE(c.ch != 0x04 || c.errors != 0);
}

TEST(LineModel, OverlappingFramesCollideAsAWiredAnd) {
  const LineFormat f = LineFormat::Radio(1200);
  Wire wire;
  wire.Add(MakeFrame('A', f, 0, kHeardByBoth));  // 0x41, parity bit 0
  wire.Add(MakeFrame('B', f, 0, kHeardByBoth));  // 0x42, parity bit 0
  WireReceiver rx(kHeardByPc);
  const std::optional<int64_t> edge = rx.FindEdge(wire, 1000000000);
  ASSERT_TRUE(edge.has_value());
  ReceivedChar c;
  ASSERT_EQ(rx.Decode(wire, *edge, f, 1000000000, c), WireReceiver::Step::Char);
  // A zero from either sender wins, so 0x41 and 0x42 give 0x40. That has a single one and needs
  // parity 1, but both sent 0, which is the parity error below.
  EXPECT_EQ(c.ch, 0x40);
  EXPECT_NE(c.errors & kParityError, 0);
}

TEST(LineModel, DamagedFramesGiveParityAndFramingErrors) {
  const LineFormat f = LineFormat::Radio(9600);
  for (uint8_t damage : {kDamageParity, kDamageStop}) {
    Wire wire;
    wire.Add(MakeFrame('5', f, 0, kHeardByBoth, damage));
    // Starting two frames on leaves the line idle for one frame, so it is high again before the
    // next start bit, even after a damaged stop bit.
    wire.Add(MakeFrame('6', f, 2 * f.FrameNs(), kHeardByBoth));
    WireReceiver rx(kHeardByPc);
    std::vector<ReceivedChar> got;
    while (const std::optional<int64_t> edge = rx.FindEdge(wire, 100000000)) {
      ReceivedChar c;
      if (rx.Decode(wire, *edge, f, 100000000, c) == WireReceiver::Step::Char) got.push_back(c);
    }
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].errors, damage == kDamageParity ? kParityError : kFramingError);
    EXPECT_EQ(got[1].ch, '6') << "the receiver finds the next character again";
    EXPECT_EQ(got[1].errors, 0);
  }
}

TEST(LineModel, WrongPcSettingsKeepTheRadioFromAnswering) {
  // The text is in two pieces because a hex escape takes in every hex digit that follows it.
  const std::string stop = "\x04" "0021000000=?";
  struct Case {
    const char* name;
    LineFormat pc;
    bool answered;
  };
  const Case cases[] = {
      {"9600 against 1200", LineFormat::Radio(9600), false},
      {"8 data bits, no parity", LineFormat::FromUart(96, 0x03), true},
      {"odd parity", LineFormat::FromUart(96, 0x0A), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new radio for each case keeps the request list and the stopped state of one from showing
    // in the next.
    auto radio = std::make_shared<SimRadio>();
    SimBus bus(radio);
    int64_t now = 0;
    const Heard h = Talk(bus, stop, c.pc, now);
    EXPECT_EQ(h.echo, stop) << "the interface box echoes in the PC's own format";
    EXPECT_FALSE(radio->Stopped());
    // At the right speed the radio can still make out a request with bad parity and refuse it. At
    // the wrong speed it recognises none, so there is nothing to answer.
    if (c.answered) {
      // The radio heard the parity errors and refused the request.
      ASSERT_FALSE(radio->Requests().empty());
      EXPECT_EQ(radio->Requests().back().outcome, RequestOutcome::Refused);
      EXPECT_EQ(radio->Requests().back().nakReason, kNakParity);
      ASSERT_FALSE(h.reply.empty());
      EXPECT_TRUE(h.reply[0].ch != kReplyLead || h.reply[0].errors != 0) << "the PC hears the reply garbled too";
    } else {
      EXPECT_TRUE(radio->Requests().empty());
    }
  }
}

}  // namespace
