/*
 * Checks that a fault armed on a simulated radio disturbs just the requests it covers, and that
 * fault text parses into the same fields. Most tests share one path: Arm adds a fault to the
 * radio's list, Send puts a request on the bus through Talk, and the echo, the reply and the
 * radio's state are compared with what an undisturbed exchange gives. Requests are numbered from 1
 * and the count runs on through a test, so the order and number of Send calls decide which of them
 * a fault hits.
 */
#include <gtest/gtest.h>

#include <memory>

#include "sim/sim_bus.h"
#include "sim/sim_faults.h"
#include "sim/sim_radio.h"
#include "sim_test_talk.h"

namespace {

const LineFormat k1200 = LineFormat::Radio(1200);
const LineFormat k9600 = LineFormat::Radio(9600);
// Each byte after the start character travels as two characters, '0' plus the nibble, so "=?" is
// 0xDF and 0x21 + 0xDF ends in 00 as the checksum requires. The literal is split because a hex
// escape would otherwise swallow the digits that follow it.
const std::string kStop = "\x04" "0021000000=?";

class SimFaultTest : public ::testing::Test {
 protected:
  std::shared_ptr<SimRadio> radio = std::make_shared<SimRadio>(RadioModel::Vx27);
  // Must stay below radio: members are built in declaration order, and the bus needs the radio the
  // tests inspect.
  SimBus bus{radio};
  int64_t now = 0;

  // The fault covers `times` requests in a row starting at number `request`; for Busy, `times` is
  // a length in milliseconds instead. A position of -1 means none was given, and the kind then
  // uses its own default.
  void Arm(FaultKind kind, int request = 1, int times = 1, int position = -1) {
    radio->Faults().Add(Fault{kind, request, times, position});
  }
  Heard Send(const std::string& chars, const LineFormat& format = k1200) { return Talk(bus, chars, format, now); }
};

TEST_F(SimFaultTest, ReplyFaultsHitOnlyTheRequestsTheyCover) {
  // Covers requests 2 and 3, so the first and fourth must be answered normally.
  Arm(FaultKind::Nak, 2, 2);
  EXPECT_EQ(Send(kStop).ReplyText(), "\x1C" "0021000000=?");
  for (int i = 0; i < 2; ++i) {
    const std::vector<uint8_t> b = Send(kStop).ReplyBytes();
    ASSERT_EQ(b.size(), 7u);
    EXPECT_EQ(b[1], kNakOpcode);
    EXPECT_EQ(b[5], kNakRefused);
  }
  EXPECT_EQ(Send(kStop).ReplyText(), "\x1C" "0021000000=?");
}

TEST_F(SimFaultTest, RefusedAndIgnoredWritesLeaveMemoryAlone) {
  const uint8_t before = radio->Peek(0xB648);
  Arm(FaultKind::Nak, 1);
  Arm(FaultKind::NoReply, 2);
  // The leading 0x00 is not stored; 0x1F is the byte that lands at 0xB648.
  const std::string write = RequestChars(0x59, 2, 0xB648, {0x00, 0x1F});
  // at() throws on a missing reply, where plain indexing would be undefined.
  EXPECT_EQ(Send(write).ReplyBytes().at(1), kNakOpcode);
  EXPECT_TRUE(Send(write).reply.empty());
  EXPECT_EQ(radio->Peek(0xB648), before);
  // The third write is covered by neither fault. Its reply has no data: a start character and six
  // bytes of two characters each.
  EXPECT_EQ(Send(write).reply.size(), 13u);
  EXPECT_EQ(radio->Peek(0xB648), 0x1F);
}

struct CharFaultCase {
  const char* name;
  FaultKind kind;
  // Index in the 13-character reply, counting the start character as 0, so 12 is the last one.
  int position;
  uint8_t expectedErrors;  // on the damaged reply character
};

TEST_F(SimFaultTest, DamagedReplyCharactersArriveAsTheFaultSays) {
  const CharFaultCase cases[] = {
      {"corrupt", FaultKind::CorruptReply, 3, 0},
      {"parity", FaultKind::ReplyParity, 5, kParityError},
      {"framing", FaultKind::ReplyFraming, 12, kFramingError},
  };
  int request = 0;
  for (const CharFaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases use the same radio, so each must arm the number of the request it is about to
    // send.
    ++request;
    Arm(c.kind, request, 1, c.position);
    const Heard h = Send(kStop);
    ASSERT_EQ(h.reply.size(), 13u);
    const std::string clean = "\x1C" "0021000000=?";
    for (int i = 0; i < 13; ++i) {
      if (i == c.position) {
        EXPECT_EQ(h.reply[i].errors, c.expectedErrors);
        // A corrupted character carries no error flag, so its changed value is the only sign of
        // the damage.
        if (c.kind == FaultKind::CorruptReply) {
          EXPECT_NE(h.reply[i].ch, static_cast<uint8_t>(clean[i]));
        }
      } else {
        EXPECT_EQ(h.reply[i].errors, 0) << "character " << i;
        EXPECT_EQ(h.reply[i].ch, static_cast<uint8_t>(clean[i])) << "character " << i;
      }
    }
  }
}

TEST_F(SimFaultTest, TruncatedReplyStopsAfterItsCharacters) {
  // With no position the reply stops after six characters, start character included; position 9
  // below lets nine through.
  Arm(FaultKind::TruncateReply, 1, 1);
  EXPECT_EQ(Send(kStop).ReplyText(), "\x1C" "00210");
  Arm(FaultKind::TruncateReply, 2, 1, 9);
  EXPECT_EQ(Send(kStop).ReplyText(), "\x1C" "00210000");
}

TEST_F(SimFaultTest, ShortReplyCarriesFewerDataBytesWithAMatchingChecksum) {
  const std::string read = RequestChars(0x79, 3, 0xB648);
  // A read of 3 returns a status byte and two memory bytes. Without a position one data byte is
  // lost, leaving 2; a position gives the number to keep, here 0.
  Arm(FaultKind::ShortReply, 1, 1);
  Arm(FaultKind::ShortReply, 2, 1, 0);
  const std::vector<uint8_t> shorter = Send(read).ReplyBytes();
  ASSERT_EQ(shorter.size(), 5u + 2 + 1);
  EXPECT_EQ(shorter[2], 2) << "the count byte says what the reply carries";
  EXPECT_EQ(shorter[6], radio->Peek(0xB648));
  // The 8-bit sum wraps at 256 and ends at 0 only if the checksum was worked out for the shortened
  // reply.
  uint8_t sum = 0;
  for (uint8_t b : shorter) sum = static_cast<uint8_t>(sum + b);
  EXPECT_EQ(sum, 0);
  EXPECT_EQ(Send(read).ReplyBytes().size(), 6u) << "no data at all";
  EXPECT_EQ(Send(read).ReplyBytes().size(), 9u) << "whole again";
}

TEST_F(SimFaultTest, StaleReplyIsTheReplyToTheRequestBeforeAndTheRequestIsCarriedOut) {
  Arm(FaultKind::StaleReply, 1, 1);
  Arm(FaultKind::StaleReply, 3, 1);
  EXPECT_TRUE(Send(kStop).reply.empty()) << "nothing came before the first";
  const std::string write = RequestChars(0x59, 2, 0xB648, {0x00, 0x1F});
  // Request 2 is covered by no fault, so this is its true reply, which request 3 then gets in
  // place of its own.
  const std::string first = Send(write).ReplyText();
  EXPECT_EQ(Send(RequestChars(0x79, 2, 0xB600)).ReplyText(), first);
  EXPECT_EQ(radio->Peek(0xB648), 0x1F);
}

TEST_F(SimFaultTest, DuplicateReplyComesFirstWhenTheNextRequestIsAnswered) {
  Arm(FaultKind::DuplicateReply, 1, 1);
  const std::string first = Send(kStop).ReplyText();
  const std::string read = RequestChars(0x79, 2, 0xB648);
  const Heard h = Send(read);
  // The read's own reply is 17 characters: 13 for a reply without data plus two for each of 2 data
  // bytes.
  ASSERT_EQ(h.reply.size(), first.size() + 17);
  EXPECT_EQ(h.ReplyText().substr(0, first.size()), first);
  EXPECT_EQ(h.ReplyText().substr(first.size()).substr(0, 7), "\x1C" "007902");
  // The copy and the reply are the gap apart (5 ms by default).
  const int64_t gap = h.reply[first.size()].at - h.reply[first.size() - 1].at;
  // The difference between two character times also takes in one character's frame, about 8.33 ms
  // at 1200, so the upper limit allows 5 ms plus two frames.
  EXPECT_GT(gap, 5000000);
  EXPECT_LT(gap, 5000000 + 2 * k1200.FrameNs());
}

TEST_F(SimFaultTest, EchoFaultsChangeOnlyWhatThePcHears) {
  Arm(FaultKind::DropEcho, 1, 1, 0);
  Heard h = Send(kStop);
  EXPECT_EQ(h.echo, kStop.substr(1));
  EXPECT_EQ(h.reply.size(), 13u) << "the radio still heard the whole request";

  Arm(FaultKind::CorruptEcho, 2, 1, 4);
  h = Send(kStop);
  std::string changed = kStop;
  // Flipping the lowest bit turns the '1' at index 4 into '0'.
  changed[4] ^= 0x01;
  EXPECT_EQ(h.echo, changed);
  EXPECT_EQ(h.reply.size(), 13u);

  Arm(FaultKind::EchoParity, 3, 1, 2);
  const LineFormat f = k1200;
  // Sent by hand because the echo from Send is compared as plain text, without error flags. The
  // loop ends 1000 ns after the time returned for the last character, before any reply, so the 13
  // characters received are all echo.
  for (char ch : kStop) {
    now = bus.PcTransmit(static_cast<uint8_t>(ch), f, now) + 1000;
    bus.Advance(now, f);
  }
  ASSERT_EQ(bus.PcReceived().size(), 13u);
  for (size_t i = 0; i < 13; ++i) {
    EXPECT_EQ(bus.PcReceived()[i].ch, static_cast<uint8_t>(kStop[i]));
    EXPECT_EQ(bus.PcReceived()[i].errors, i == 2 ? kParityError : 0) << "character " << i;
  }
}

TEST_F(SimFaultTest, BusyBusNeverGoesQuietFor28TicksWhileItLasts) {
  for (const LineFormat& pc : {k1200, k9600}) {
    SCOPED_TRACE(pc.BitRate());
    // A fresh bus and radio for each speed start the clock and the request count again. No request
    // is sent: Busy on request 1 chatters from the start.
    SimBus b(std::make_shared<SimRadio>());
    b.Radio().Faults().Add(Fault{FaultKind::Busy, 1, 3000, -1});
    // Half a bit time: about 0.42 ms at 1200, which makes 28 ticks about 11.7 ms.
    const int64_t tick = static_cast<int64_t>(pc.bitNs / 2);
    int64_t lastChar = 0, longestGap = 0;
    int chars = 0;
    for (int64_t t = 0; t < 4000000000; t += tick) {
      b.Advance(t, pc);
      if (!b.PcReceived().empty()) {
        // Gaps are measured only up to 2.9 s, so the silence after the chatter stops at 3 s does
        // not count. The wait for the first character does, as lastChar starts at 0.
        if (t < 2900000000) longestGap = std::max(longestGap, t - lastChar);
        lastChar = t;
        chars += static_cast<int>(b.PcReceived().size());
        // Emptied so that each character is counted once and the next tick sees only new ones.
        b.PcReceived().clear();
      }
    }
    EXPECT_GT(chars, 300);
    EXPECT_LT(longestGap, 28 * tick);
    EXPECT_LT(lastChar, 3010000000) << "the chatter ends after its 3000 ms";
  }
}

TEST_F(SimFaultTest, BusyBeginsAfterTheReplyBeforeItsRequest) {
  Arm(FaultKind::Busy, 2, 1000);
  const Heard h = Send(kStop);
  ASSERT_GT(h.reply.size(), 13u) << "chatter follows the first reply";
  EXPECT_EQ(h.ReplyText().substr(0, 13), "\x1C" "0021000000=?");
}

TEST_F(SimFaultTest, DeadRadioIgnoresItsRequestsThenComesBackAsAfterPowerOn) {
  Send(RequestChars(kOpStop, 0, 0));
  Send(RequestChars(kOpSpeed, 2, 0, {0x00, 0x30}));
  ASSERT_EQ(radio->BitRate(), 9600u);
  // The stop and speed requests were 1 and 2, so the radio is dead for 3 and 4.
  Arm(FaultKind::Dead, 3, 2);
  EXPECT_TRUE(Send(kStop, k9600).reply.empty());
  EXPECT_TRUE(radio->Dead());
  EXPECT_TRUE(Send(kStop, k9600).reply.empty());
  // Request 5: alive again, at 1200 bits per second with nothing set.
  EXPECT_TRUE(Send(kStop, k9600).reply.empty()) << "a 9600 request means nothing to it now";
  EXPECT_FALSE(radio->Dead());
  EXPECT_EQ(radio->BitRate(), 1200u);
  EXPECT_EQ(Send(kStop).reply.size(), 13u);
}

TEST_F(SimFaultTest, MisaddressedReplyNamesAnotherAddressWithAMatchingChecksum) {
  Arm(FaultKind::Misaddressed, 1, 1);
  Arm(FaultKind::Misaddressed, 2, 1, 0x10);
  const std::string read = RequestChars(0x79, 2, 0xB648);
  // One request per pass, in order: the default shifts the address by 1, position 0x10 shifts it
  // by 16, and the third request is not covered.
  for (const int named : {0xB649, 0xB658, 0xB648}) {
    const std::vector<uint8_t> b = Send(read).ReplyBytes();
    ASSERT_EQ(b.size(), 8u);
    EXPECT_EQ(b[3] << 8 | b[4], named);
    uint8_t sum = 0;
    for (uint8_t c : b) sum = static_cast<uint8_t>(sum + c);
    EXPECT_EQ(sum, 0);
  }
}

TEST_F(SimFaultTest, WrongSpeedReplyGoesOutAtTheOtherSpeed) {
  Arm(FaultKind::WrongSpeed, 1, 1);
  EXPECT_NE(Send(kStop).ReplyText(), "\x1C" "0021000000=?") << "a 1200 listener cannot read it";
  EXPECT_EQ(Send(kStop).ReplyText(), "\x1C" "0021000000=?");
}

TEST_F(SimFaultTest, SpeedSwitchMovesTheRadioToTheOtherSpeedOnItsOwn) {
  Send(RequestChars(kOpSpeed, 2, 0, {0x00, 0x30}));
  ASSERT_EQ(radio->BitRate(), 9600u);
  // Request 2 is still answered at 9600; request 3 is lost because the radio has already moved to
  // 1200.
  Arm(FaultKind::SpeedSwitch, 3, 1);
  EXPECT_EQ(Send(kStop, k9600).reply.size(), 13u);
  EXPECT_TRUE(Send(kStop, k9600).reply.empty()) << "it listens at 1200 from the third request on";
  EXPECT_EQ(radio->BitRate(), 1200u);
  EXPECT_EQ(Send(kStop).reply.size(), 13u);
}

TEST_F(SimFaultTest, SwapPutsAnotherRadioBackAtPowerOnAndKeepsTheOneTakenOff) {
  const MemoryImage first = radio->Memory();
  // Sets a state that the radio put back must not have, which gives the Stopped() check below its
  // meaning.
  Send(RequestChars(kOpStop, 0, 0));
  // Requests 2 and 3 find no radio; request 4 is the first the new one answers, hence
  // SwappedInAt() is 4.
  Arm(FaultKind::Swap, 2, 2);
  EXPECT_TRUE(Send(kStop).reply.empty());
  EXPECT_TRUE(Send(kStop).reply.empty());
  EXPECT_EQ(radio->SwappedInAt(), 0) << "off the line, none is back yet";
  EXPECT_EQ(Send(RequestChars(0x79, 2, 0xB648)).reply.size(), 17u);
  EXPECT_EQ(radio->SwappedInAt(), 4);
  EXPECT_FALSE(radio->Stopped()) << "the radio put back is at power-on";
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&radio->Memory()[0xB600]), 10), "OTHR000001");
  EXPECT_TRUE(radio->MemoryTakenOff() == first);
}

// The form is kind[:request[:times]][@position], with defaults 1, 1 and -1. Busy differs: its
// times defaults to 0.
TEST(FaultText, ParsesKindsCountsAndPositions) {
  struct Case {
    const char* text;
    FaultKind kind;
    int request, times, position;
  };
  const Case cases[] = {
      {"nak", FaultKind::Nak, 1, 1, -1},
      {"noreply:4", FaultKind::NoReply, 4, 1, -1},
      {"corrupt:2:3@11", FaultKind::CorruptReply, 2, 3, 11},
      {"drop-echo:1:0", FaultKind::DropEcho, 1, 0, -1},
      {"busy", FaultKind::Busy, 1, 0, -1},
      {"busy:3:2500", FaultKind::Busy, 3, 2500, -1},
      {"dead:2:3", FaultKind::Dead, 2, 3, -1},
      {"truncate@20", FaultKind::TruncateReply, 1, 1, 20},
      {"short:9@3", FaultKind::ShortReply, 9, 1, 3},
      {"stale:4:2", FaultKind::StaleReply, 4, 2, -1},
      {"duplicate:5@20", FaultKind::DuplicateReply, 5, 1, 20},
      {"misaddressed:3@16", FaultKind::Misaddressed, 3, 1, 16},
      {"wrong-speed:2:5", FaultKind::WrongSpeed, 2, 5, -1},
      {"speed-switch:7", FaultKind::SpeedSwitch, 7, 1, -1},
      {"swap:4:6", FaultKind::Swap, 4, 6, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    const std::optional<Fault> f = ParseFault(c.text, error);
    ASSERT_TRUE(f.has_value()) << error;
    EXPECT_EQ(f->kind, c.kind);
    EXPECT_EQ(f->request, c.request);
    EXPECT_EQ(f->times, c.times);
    EXPECT_EQ(f->position, c.position);
  }
}

// A request number of 0 is refused although a times of 0 is accepted above. The error starts
// empty, so finding "fault" in it proves that a reason was written.
TEST(FaultText, RejectsMalformedTextWithAReason) {
  for (const char* text : {"", "nack", "nak:0", "nak:x", "nak:1:2:3", "nak@", "nak:-1", "nak:1@y"}) {
    SCOPED_TRACE(text);
    std::string error;
    EXPECT_FALSE(ParseFault(text, error).has_value());
    EXPECT_NE(error.find("fault"), std::string::npos);
  }
}

}  // namespace
