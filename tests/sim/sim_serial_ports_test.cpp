/*
 * Drives a simulated PC serial port through its UART registers, with a simulated radio at the far
 * end of the line. TickDriver sets the speed, waits for a quiet line, sends one character at a
 * time against its echo, then collects the reply; each outcome becomes a Status. The fixture joins
 * platform, radio, ports and driver. Waiting moves the headless platform's clock, so the tests can
 * compare durations with line time. Some tests touch single registers, others judge a whole
 * exchange by its final status.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/headless/headless_platform.h"
#include "sim/sim_serial_ports.h"
#include "sim_test_talk.h"

namespace {

constexpr uint16_t kCom1 = 0x3F8;
constexpr uint16_t kCom2 = 0x2F8;

// Just enough of a PC-side driver to exercise the registers: every wait one
// wait for a character with a deadline in half-bit ticks, echo before the
// next character.
class TickDriver {
 public:
  explicit TickDriver(SerialPorts& ports, uint16_t base = kCom1) : p_(ports), base_(base) {}

  // Bit 7 of the line control turns the first two registers into the divisor's low and high bytes.
  // It is set before the divisor is written and cleared after it; otherwise later data writes
  // would change the speed. At 1200 the divisor is 96 and a tick is 497 clock periods, 2400 ticks
  // a second; at 9600 they are 12 and 62.
  void SetSpeed(uint16_t speed, uint8_t lineControl) {
    const uint16_t divisor = static_cast<uint16_t>(115200 / speed);
    p_.Out(base_ + 3, lineControl | 0x80);
    p_.Out(base_ + 0, static_cast<uint8_t>(divisor));
    p_.Out(base_ + 1, static_cast<uint8_t>(divisor >> 8));
    p_.Out(base_ + 3, lineControl);
    tickCount_ = static_cast<uint16_t>(1e9 / (speed * 1676.0));
    ticksPerSecond_ = static_cast<int>(1193180.0 / tickCount_);
  }

  enum Status { kOk = 0, kParity = 1, kNoReply = 2, kCharTimeout = 3, kNoEcho = 5, kCollision = 6, kBusy = 7 };

  // Multiplies before dividing, so that the fraction is lost only once: one tick of 497 periods is
  // 416533 ns.
  int64_t Ticks(int64_t n) const { return n * tickCount_ * 1000000000 / 1193180; }
  bool WaitTicks(int64_t n) { return p_.WaitReceive(base_, p_.LineNowNs() + Ticks(n)); }

  int WaitQuiet() {
    // The line status read clears error bits left from before.
    p_.In(base_ + 5);
    p_.In(base_);
    const int64_t busyAt = p_.LineNowNs() + Ticks(5 * ticksPerSecond_);
    for (int64_t last = p_.LineNowNs();;) {
      // Each arriving character moves the quiet deadline on by 28 ticks, while busyAt stays about
      // five seconds after the start, so a line that never rests ends as kBusy. At 1200 the quiet
      // time is 11.7 ms, longer than one 8.3 ms character.
      const int64_t quietAt = last + Ticks(28);
      if (!p_.WaitReceive(base_, std::min(quietAt, busyAt))) return quietAt <= busyAt ? kOk : kBusy;
      p_.In(base_ + 5);
      p_.In(base_);
      last = p_.LineNowNs();
    }
  }

  int Send(const std::string& chars) {
    if (WaitQuiet() != kOk) return kBusy;
    for (char c : chars) {
      // Reads away a leftover character, which would otherwise be taken for the echo.
      p_.In(base_);
      p_.Out(base_, static_cast<uint8_t>(c));
      if (!WaitTicks(255)) return kNoEcho;
      const uint8_t status = p_.In(base_ + 5);
      // 0x0E covers overrun, parity and framing errors together: a damaged echo is a collision
      // whatever the error, while Receive reports parity on its own.
      if (status & 0x0E) return kCollision;
      if (p_.In(base_) != static_cast<uint8_t>(c)) return kCollision;
    }
    return kOk;
  }

  int Receive(std::string& reply) {
    reply.clear();
    // One deadline covers the whole search for the lead byte, so stray characters are skipped
    // without extending it.
    for (const int64_t noReplyAt = p_.LineNowNs() + Ticks(ticksPerSecond_ - 1);;) {
      if (!p_.WaitReceive(base_, noReplyAt)) return kNoReply;
      if ((p_.In(base_ + 5) & 1) && p_.In(base_) == 0x1C) break;
    }
    reply.push_back(0x1C);
    auto take = [&](size_t n) {
      for (size_t i = 0; i < n; ++i) {
        if (!WaitTicks(254)) return kCharTimeout;
        const uint8_t status = p_.In(base_ + 5);
        if (status & 0x04) return kParity;
        if (status & 0x0A) return kCollision;
        reply.push_back(static_cast<char>(p_.In(base_)));
      }
      return kOk;
    };
    if (int s = take(10); s != kOk) return s;
    // Characters 5 and 6 carry the count, four bits in the low half of each. A count of 11 arrives
    // as "0;" and leaves 24 characters to take: 22 of data and 2 of checksum.
    const size_t n = static_cast<size_t>((reply[5] & 0x0F) * 16 + (reply[6] & 0x0F));
    return take(2 * (n + 1));
  }

  int Exchange(const std::string& request, std::string& reply) {
    if (int s = Send(request); s != kOk) return s;
    return Receive(reply);
  }

 private:
  SerialPorts& p_;
  uint16_t base_;
  uint16_t tickCount_ = 497;
  int ticksPerSecond_ = 2400;
};

class SimSerialPortsTest : public ::testing::Test {
 protected:
  // The members are built in the order declared, each on the one before it: ports needs radio, and
  // pc keeps a reference to ports. The destructor body clears the platform pointer while platform
  // still exists.
  SimSerialPortsTest() { SetPlatform(&platform); }
  ~SimSerialPortsTest() override { SetPlatform(nullptr); }

  HeadlessPlatform platform;
  std::shared_ptr<SimRadio> radio = std::make_shared<SimRadio>(RadioModel::Vx29);
  SimSerialPorts ports{radio};
  TickDriver pc{ports};
  // The literal is split because a hex escape would swallow the digits after it. The last two
  // characters are the checksum: the bytes add up to 0x21, 0x100 - 0x21 is 0xDF, and its halves on
  // top of 0x30 give '=' and '?'.
  const std::string stop = "\x04" "0021000000=?";
};

TEST_F(SimSerialPortsTest, RegistersKeepTheirValuesBehindTheDivisorLatch) {
  ports.SetSettings(1, {0x0180, 0x1B, 0x05});
  EXPECT_EQ(ports.In(kCom1 + 3), 0x1B);
  EXPECT_EQ(ports.In(kCom1 + 1), 0x05);
  // 0x9B is the 0x1B set above plus the latch bit, so the next two reads show the divisor 0x0180,
  // low byte first.
  ports.Out(kCom1 + 3, 0x9B);
  EXPECT_EQ(ports.In(kCom1 + 0), 0x80);
  EXPECT_EQ(ports.In(kCom1 + 1), 0x01);
  ports.Out(kCom1 + 0, 0x0C);
  ports.Out(kCom1 + 1, 0x00);
  ports.Out(kCom1 + 3, 0x1A);
  EXPECT_EQ(ports.Settings(1).divisor, 12);
  EXPECT_EQ(ports.Settings(1).lineControl, 0x1A);
  EXPECT_EQ(ports.Settings(1).interruptEnable, 0x05) << "the divisor writes left the interrupt enable alone";
  ports.Out(kCom1 + 1, 0x00);
  EXPECT_EQ(ports.Settings(1).interruptEnable, 0x00);
  EXPECT_EQ(ports.In(kCom1 + 2), 0x01) << "no interrupt pending";
  EXPECT_EQ(ports.In(kCom1 + 5), 0x60) << "idle: transmitter empty, nothing received";
}

TEST_F(SimSerialPortsTest, PortWithoutARadioReadsAsAnAbsentUart) {
  ports.Out(kCom2 + 3, 0x9A);
  ports.Out(kCom2 + 0, 0x55);
  EXPECT_EQ(ports.In(kCom2 + 5), 0x60);
  EXPECT_EQ(ports.In(kCom2 + 0), 0x00);
  EXPECT_EQ(ports.In(kCom2 + 3), 0x00);
  EXPECT_EQ(ports.Bus(2), nullptr);
  TickDriver com2(ports, kCom2);
  com2.SetSpeed(1200, 0x1A);
  // With nothing arriving, WaitQuiet succeeds, and the failure comes from the first character's
  // echo wait.
  EXPECT_EQ(com2.Send(stop), TickDriver::kNoEcho);
}

TEST_F(SimSerialPortsTest, EchoArrivesAfterTenBitTimesAndTheTransmitterEmptiesThen) {
  pc.SetSpeed(1200, 0x1A);
  const int64_t sent = ports.NowNs();
  ports.Out(kCom1, '!');
  // Bit 0 is data ready and bit 6 transmitter empty; both must be clear while the character is on
  // its way.
  EXPECT_EQ(ports.In(kCom1 + 5) & 0x41, 0x00) << "sending, nothing back yet";
  ASSERT_TRUE(pc.WaitTicks(100));
  // The wait ends with the echo, in the middle of its stop bit: 9.5 bit times.
  EXPECT_NEAR(static_cast<double>(ports.NowNs() - sent), 9.5e9 / 1200, 1000);
  EXPECT_EQ(ports.In(kCom1), '!');
  // Two ticks are one bit time, enough for the second half of the stop bit to pass, and no second
  // character may come.
  EXPECT_FALSE(pc.WaitTicks(2));
  EXPECT_EQ(ports.In(kCom1 + 5) & 0x61, 0x60);
}

TEST_F(SimSerialPortsTest, StopExchangeRunsOnTheVirtualClockInLineTime) {
  pc.SetSpeed(1200, 0x1A);
  std::string reply;
  ASSERT_EQ(pc.Exchange(stop, reply), TickDriver::kOk);
  EXPECT_EQ(reply, "\x1C" "0021000000=?");
  EXPECT_TRUE(radio->Stopped());
  // 28 quiet ticks, 13 characters out, 1 ms, 13 characters back: about 230 ms.
  EXPECT_GE(platform.ElapsedMs(), 225u);
  EXPECT_LE(platform.ElapsedMs(), 240u);
  EXPECT_EQ(ports.Bus(1)->PcSentText(), stop);
}

TEST_F(SimSerialPortsTest, WaitOnAQuietLineEndsAtItsDeadlineToTheNanosecond) {
  // 24000 * 497 periods of the 1 193 180 Hz clock = 9.996815233 s
  EXPECT_FALSE(ports.WaitReceive(kCom1, 9996815233));
  EXPECT_EQ(ports.NowNs(), 9996815233);
  EXPECT_EQ(platform.ElapsedMs(), 9996u);
  platform.SleepMs(2000);  // the program sleeps: the line's clock follows
  // Sleeping takes the platform from 9996 to 11996 whole milliseconds, and the line takes that
  // time over without its earlier 815233 ns remainder.
  EXPECT_EQ(ports.NowNs(), 11996000000);
}

TEST_F(SimSerialPortsTest, RadioSwitchesSpeedAfterItsReplyAndThePcFollows) {
  pc.SetSpeed(1200, 0x1A);
  std::string reply;
  ASSERT_EQ(pc.Exchange(RequestChars(kOpSpeed, 2, 0, {0x00, 0x30}), reply), TickDriver::kOk);
  EXPECT_EQ(reply.size(), 13u);
  // kNoReply rather than kNoEcho: the PC still gets its own characters back at the wrong speed.
  EXPECT_EQ(pc.Exchange(stop, reply), TickDriver::kNoReply) << "still at 1200: the radio hears garbage";
  pc.SetSpeed(9600, 0x1A);
  // The 1200 attempt sent the radio back to 1200 (framing errors); tell it again.
  EXPECT_EQ(radio->BitRate(), 1200u);
  pc.SetSpeed(1200, 0x1A);
  ASSERT_EQ(pc.Exchange(RequestChars(kOpSpeed, 0x33, 0, {0x00, 0x04}), reply), TickDriver::kOk);
  pc.SetSpeed(9600, 0x1A);
  EXPECT_EQ(pc.Exchange(RequestChars(kOpRead, 11, 0xB600), reply), TickDriver::kOk);
  // The 35 characters are the lead byte, 10 of header, 22 of data and 2 of checksum.
  EXPECT_EQ(reply.size(), 2u * 11 + 13);
  EXPECT_EQ(radio->BitRate(), 9600u);
}

TEST_F(SimSerialPortsTest, FaultsShowAsTheLineStatusSays) {
  struct Case {
    const char* name;
    Fault fault;
    int status;
  };
  const Case cases[] = {
      {"reply parity", {FaultKind::ReplyParity, 1, 1, 4}, TickDriver::kParity},
      {"reply framing", {FaultKind::ReplyFraming, 1, 1, 4}, TickDriver::kCollision},
      {"truncated", {FaultKind::TruncateReply, 1, 1, 8}, TickDriver::kCharTimeout},
      {"no reply", {FaultKind::NoReply, 1, 1, -1}, TickDriver::kNoReply},
      {"dead", {FaultKind::Dead, 1, 1, -1}, TickDriver::kNoReply},
      {"lost echo", {FaultKind::DropEcho, 1, 1, 3}, TickDriver::kNoEcho},
      {"changed echo", {FaultKind::CorruptEcho, 1, 1, 3}, TickDriver::kCollision},
      {"echo parity", {FaultKind::EchoParity, 1, 1, 3}, TickDriver::kCollision},
      {"busy", {FaultKind::Busy, 1, 6000, -1}, TickDriver::kBusy},
  };
  // Each case gets its own clock, radio and ports, so no fault or elapsed time carries over to the
  // next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessPlatform fresh;
    SetPlatform(&fresh);
    auto r = std::make_shared<SimRadio>();
    r->Faults().Add(c.fault);
    SimSerialPorts p(r);
    TickDriver d(p);
    d.SetSpeed(1200, 0x1A);
    std::string reply;
    EXPECT_EQ(d.Exchange(stop, reply), c.status);
    // The next request is unharmed.
    fresh.SleepMs(c.fault.kind == FaultKind::Busy ? 6000 : 100);
    // Receive may give up in the middle of a reply; WaitQuiet in this second exchange reads away
    // what still arrives.
    EXPECT_EQ(d.Exchange(stop, reply), TickDriver::kOk);
    // fresh ends with this turn of the loop, so the fixture's platform is put back first.
    SetPlatform(&platform);
  }
}

TEST_F(SimSerialPortsTest, UnreadCharactersOverrunAndErrorBitsClearOnRead) {
  radio->Faults().Add(Fault{FaultKind::ReplyParity, 1, 1, 0});
  pc.SetSpeed(1200, 0x1A);
  ASSERT_EQ(pc.Send(stop), TickDriver::kOk);
  platform.SleepMs(300);  // the whole reply arrives unread
  // Nothing has been read since the last echo, so each reply character replaced the one before it,
  // while the error bits stayed set until this read.
  const uint8_t status = ports.In(kCom1 + 5);
  EXPECT_EQ(status & 0x07, 0x07) << "data ready, overrun, and the parity error of the lead byte";
  EXPECT_EQ(ports.In(kCom1), '?') << "the last character of the reply";
  EXPECT_EQ(ports.In(kCom1 + 5) & 0x0F, 0x00);
}

}  // namespace
