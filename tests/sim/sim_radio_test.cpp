/*
 * Checks the simulated radio's side of the serial link with no faults armed: how requests are
 * decoded, answered or refused, and what they change in its memory, speed and link state. Each
 * test sends character-coded requests over a bus through Talk, then compares the reply bytes with
 * the radio's own accessors. Commands build on one another within a test, and a request must be
 * sent at the speed the radio is set to at that moment.
 */
#include <gtest/gtest.h>

#include <memory>

#include "sim/sim_bus.h"
#include "sim/sim_radio.h"
#include "sim_test_talk.h"

namespace {

const LineFormat k1200 = LineFormat::Radio(1200);
const LineFormat k9600 = LineFormat::Radio(9600);

class SimRadioTest : public ::testing::Test {
 protected:
  std::shared_ptr<SimRadio> radio = std::make_shared<SimRadio>(RadioModel::Vx27);
  SimBus bus{radio};
  int64_t now = 0;

  Heard Send(const std::string& chars, const LineFormat& format = k1200) { return Talk(bus, chars, format, now); }
};

TEST_F(SimRadioTest, WorkedExamplesGetTheirRepliesAndEveryCharacterIsEchoed) {
  const Heard stop = Send("\x04" "0021000000=?");
  EXPECT_EQ(stop.echo, "\x04" "0021000000=?");
  EXPECT_EQ(stop.ReplyText(), "\x1C" "0021000000=?");
  EXPECT_TRUE(radio->Stopped());

  // One-byte read of the version byte: a status byte, then the memory byte.
  const Heard read = Send("\x04" "007902;60=<2");
  EXPECT_EQ(read.echo, "\x04" "007902;60=<2");
  // The bytes are 00, opcode, count, two address bytes, the data and a checksum that brings the
  // sum to a multiple of 256; here the sum is 0x200.
  EXPECT_EQ(read.ReplyBytes(), (std::vector<uint8_t>{0x00, 0x79, 0x02, 0xB6, 0x0D, 0x00, 0x31, 0x91}));
}

TEST_F(SimRadioTest, ReadsReturnAStatusByteAndCountLessOneMemoryBytes) {
  const Heard h = Send(RequestChars(kOpRead, 17, 0xB600));
  const std::vector<uint8_t> b = h.ReplyBytes();
  // Five header bytes, 17 data bytes and the checksum. The first data byte is the status, so
  // memory from 0xB600 starts at index 6.
  ASSERT_EQ(b.size(), 5u + 17u + 1u);
  EXPECT_EQ(b[2], 17);
  EXPECT_EQ(b[5], 0x00);
  EXPECT_EQ(std::string(b.begin() + 6, b.begin() + 16), FactorySerial(RadioModel::Vx27));
  unsigned sum = 0;
  for (uint8_t x : b) sum += x;
  EXPECT_EQ(sum & 0xFF, 0u);
  // Two characters for each of the 23 bytes plus the start character make 47.
  EXPECT_EQ(h.reply.size(), 2u * 17 + 13);
}

TEST_F(SimRadioTest, WritesOfBothKindsLandInMemoryAndSkipTheLeadingZero) {
  // The count of 4 includes the leading zero, so three bytes are stored at consecutive addresses.
  Send(RequestChars(kOpWrite, 4, 0xB648, {0x00, 0x11, 0x22, 0x33}));
  EXPECT_EQ(radio->Peek(0xB648), 0x11);
  EXPECT_EQ(radio->Peek(0xB649), 0x22);
  EXPECT_EQ(radio->Peek(0xB64A), 0x33);
  EXPECT_TRUE(radio->TakeMemoryChanged());
  // Asking clears the mark, so a second call without a new write gives false.
  EXPECT_FALSE(radio->TakeMemoryChanged());

  const Heard h = Send(RequestChars(kOpWriteRam, 2, 0xF064, {0x00, 0x01}));
  EXPECT_EQ(radio->Peek(0xF064), 0x01);
  EXPECT_EQ(h.ReplyBytes(), (std::vector<uint8_t>{0x00, kOpWriteRam, 0x00, 0xF0, 0x64, 0x54}));
}

TEST_F(SimRadioTest, LinkCommandsSetTheRadioState) {
  Send(RequestChars(kOpTune, 0, 0));
  EXPECT_TRUE(radio->TuneActive());
  Send(RequestChars(kOpRxTest, 2, 0, {0x00, 0x80}));
  EXPECT_TRUE(radio->RxTestActive());
  Send(RequestChars(kOpKey, 2, 0, {0x00, 0x01}));
  EXPECT_TRUE(radio->Keyed());
  // 0x01 keys the radio and 0x81 unkeys it; the request has to follow the keying one to show a
  // change.
  Send(RequestChars(kOpKey, 2, 0, {0x00, 0x81}));
  EXPECT_FALSE(radio->Keyed());
  Send(RequestChars(kOpStop, 0, 0));
  EXPECT_TRUE(radio->Stopped());
}

TEST_F(SimRadioTest, SpeedChangeTakesEffectOnlyAfterTheReply) {
  const Heard h = Send(RequestChars(kOpSpeed, 2, 0, {0x00, 0x30}));
  ASSERT_EQ(h.reply.size(), 13u);
  // "002>" is 0x00 0x2E, the opcode sent back.
  EXPECT_EQ(h.ReplyText().substr(0, 5), "\x1C" "002>");
  EXPECT_EQ(radio->BitRate(), 9600u);
  // The reply itself went out at the old speed.
  for (const LineEvent& e : bus.Traffic()) EXPECT_EQ(e.bitRate, 1200u);

  // At 9600 the radio answers; the bus recovery's form also asks for 9600.
  EXPECT_EQ(Send(RequestChars(kOpStop, 0, 0), k9600).reply.size(), 13u);
  // Has to go out at 9600, the radio's present speed, even though it asks for 1200.
  Send(RequestChars(kOpSpeed, 2, 0, {0x00, 0x33}), k9600);
  EXPECT_EQ(radio->BitRate(), 1200u);
  // Here 0x33 stands in the count argument while only two data bytes follow; the radio still
  // accepts it and moves to 9600.
  Send(RequestChars(kOpSpeed, 0x33, 0, {0x00, 0x04}));
  EXPECT_EQ(radio->BitRate(), 9600u);
}

TEST_F(SimRadioTest, ResetClearsTheLinkStateAndPutsTheWorkingChannelBack) {
  Send(RequestChars(kOpStop, 0, 0));
  Send(RequestChars(kOpTune, 0, 0));
  Send(RequestChars(kOpRxTest, 2, 0, {0x00, 0x80}));
  // The 16-bit channel pointer goes high byte first after the leading zero, which makes the count
  // 3.
  Send(RequestChars(kOpWriteRam, 3, kChannelPointerSlot, {0x00, kScratchChannel >> 8, kScratchChannel & 0xFF}));
  ASSERT_EQ(radio->PeekWord(kChannelPointerSlot), kScratchChannel);
  Send(RequestChars(kOpSpeed, 2, 0, {0x00, 0x30}));

  // Sent and heard at 9600: the reply still arrives at the old speed, and only then is the radio
  // found at 1200.
  const Heard h = Send(RequestChars(kOpReset, 0, 0), k9600);
  EXPECT_EQ(h.reply.size(), 13u);
  EXPECT_EQ(radio->BitRate(), 1200u);
  EXPECT_FALSE(radio->Stopped());
  EXPECT_FALSE(radio->TuneActive());
  EXPECT_FALSE(radio->RxTestActive());
  EXPECT_EQ(radio->PeekWord(kChannelPointerSlot), kHomeChannelRecord);
}

struct RefusalCase {
  const char* name;
  std::string request;
  uint8_t reason;
};

TEST_F(SimRadioTest, MalformedRequestsAreRefusedWithTheirReason) {
  std::string badChecksum = RequestChars(kOpStop, 0, 0);
  // The right last character is '?', so '0' spoils only the low half of the checksum.
  badChecksum.back() = '0';
  std::string highOpcodeByte = RequestChars(kOpStop, 0, 0);
  // Makes the first byte 0x01. The sum 0x01 + 0x21 = 0x22 needs checksum 0xDE, whose last
  // character is '>', so the refusal is for the opcode and not the checksum.
  highOpcodeByte[2] = '1';
  highOpcodeByte.back() = '>';  // checksum fixed for the changed byte
  const RefusalCase cases[] = {
      {"unknown opcode", RequestChars(0x41, 0, 0), kNakBadOpcode},
      {"bad checksum", badChecksum, kNakChecksum},
      {"opcode word above 0xFF", highOpcodeByte, kNakBadOpcode},
      {"read of nothing", RequestChars(kOpRead, 0, 0xB600), kNakBadOpcode},
      {"unknown speed", RequestChars(kOpSpeed, 2, 0, {0x00, 0x31}), kNakBadOpcode},
      {"unknown key state", RequestChars(kOpKey, 2, 0, {0x00, 0x02}), kNakBadOpcode},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> b = Send(c.request).ReplyBytes();
    ASSERT_EQ(b.size(), 7u);
    EXPECT_EQ(b[1], kNakOpcode);
    EXPECT_EQ(b[2], 1);
    EXPECT_EQ(b[5], c.reason);
    // Guards back(), which is undefined on an empty list.
    ASSERT_FALSE(radio->Requests().empty());
    EXPECT_EQ(radio->Requests().back().outcome, RequestOutcome::Refused);
  }
  // The refused speed request must not have changed the speed.
  EXPECT_EQ(radio->BitRate(), 1200u);
}

TEST_F(SimRadioTest, SignalReadingIsStrongOnlyWhenTunedToTheScratchChannelAndWanders) {
  const uint16_t reading = kSignalStrength + 2;
  const std::vector<uint8_t> weak = Send(RequestChars(kOpRead, 2, reading)).ReplyBytes();
  // Points the radio at the scratch channel; the same read before and after shows the effect of
  // the tuning alone.
  Send(RequestChars(kOpWriteRam, 3, kChannelPointerSlot, {0x00, kScratchChannel >> 8, kScratchChannel & 0xFF}));
  const std::vector<uint8_t> strong = Send(RequestChars(kOpRead, 2, reading)).ReplyBytes();
  ASSERT_EQ(weak.size(), 8u);
  ASSERT_EQ(strong.size(), 8u);
  EXPECT_LT(weak[6], 50);
  EXPECT_GT(strong[6], 130);
  EXPECT_EQ(radio->Peek(reading), strong[6]);

  bool moved = false;
  // Takes 20 samples 100 ms apart; one that differs from the reading at time 0 is enough.
  for (int64_t t = 0; t < 2000000000; t += 100000000) moved |= radio->SignalReading(t) != radio->SignalReading(0);
  EXPECT_TRUE(moved);
}

struct BatteryCase {
  uint8_t reading;
  uint8_t flags;  // thresholds 157 150 145 140: NiCd rx, NiCd tx, alkaline rx, alkaline tx
};

class BatteryMonitorTest : public SimRadioTest, public ::testing::WithParamInterface<BatteryCase> {};

// Each flag bit is set when the reading is strictly below its threshold, lowest bit for 157. A
// reading of 149 is below 157 and 150 but not 145, giving 0x3.
TEST_P(BatteryMonitorTest, TheFlagsAreTheThresholdsTheReadingIsBelow) {
  const BatteryCase& c = GetParam();
  radio->SetBatteryInput([&c]() -> std::optional<uint8_t> { return c.reading; });
  const std::vector<uint8_t> b = Send(RequestChars(kOpRead, 3, kBatteryMonitor)).ReplyBytes();
  ASSERT_EQ(b.size(), 9u);
  EXPECT_EQ(b[6], c.reading);
  EXPECT_EQ(b[7], c.flags);
}

// 157 is exactly on a threshold and sets nothing; 156, 149, 144 and 139 are each one below a
// threshold and add one bit.
INSTANTIATE_TEST_SUITE_P(Readings, BatteryMonitorTest,
                         ::testing::Values(BatteryCase{176, 0x0}, BatteryCase{157, 0x0}, BatteryCase{156, 0x1},
                                           BatteryCase{149, 0x3}, BatteryCase{144, 0x7}, BatteryCase{139, 0xF}));

TEST_F(SimRadioTest, WithoutABatteryInputTheMonitorReadsAChargedPack) {
  const std::vector<uint8_t> b = Send(RequestChars(kOpRead, 3, kBatteryMonitor)).ReplyBytes();
  ASSERT_EQ(b.size(), 9u);
  EXPECT_EQ(b[6], SimRadio::kChargedPackReading);
  EXPECT_EQ(b[7], 0);
}

TEST_F(SimRadioTest, ReplyComesAfterTheReplyDelayAndCharactersTakeTenBitTimes) {
  radio->SetReplyDelayNs(2000000);
  Send(RequestChars(kOpStop, 0, 0));
  std::vector<LineEvent> pc, rx;
  // Traffic holds both directions in one list, so it is split by sender before timing each.
  for (const LineEvent& e : bus.Traffic()) (e.fromPc ? pc : rx).push_back(e);
  ASSERT_EQ(pc.size(), 13u);
  ASSERT_EQ(rx.size(), 13u);
  const int64_t frame = k1200.FrameNs();
  EXPECT_NEAR(static_cast<double>(frame), 10 * 1e9 / 1200, 1);
  // The last request character is complete half a bit before its end.
  const int64_t lastHeard = pc.back().start + frame - frame / 20;
  // The 2 ns tolerance absorbs the rounding of bit times to whole nanoseconds.
  EXPECT_NEAR(static_cast<double>(rx.front().start - lastHeard), 2000000, 2);
  // Starts exactly one frame apart mean the reply has no pauses between characters.
  for (size_t i = 1; i < rx.size(); ++i) EXPECT_EQ(rx[i].start - rx[i - 1].start, frame);
}

}  // namespace
