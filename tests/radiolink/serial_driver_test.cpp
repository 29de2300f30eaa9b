/*
 * Checks the serial driver's port setup, its waits, and its sending and receiving against a
 * simulated line. That line's clock jumps to the next character or the deadline when the driver
 * waits, so tests can demand exact tick counts. A test puts characters or faults on the line,
 * calls the driver, then compares the status with the clock, the characters sent or the registers.
 * Line and driver share the global tick length, so a test that changes speed must do so before it
 * schedules characters in ticks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "line_fixture.h"

namespace {

using Writes = std::vector<std::pair<uint16_t, uint8_t>>;

// The expected numbers hang together: at 1200 the divisor is 115200 / 1200 = 96, a tick is 497
// counts of the 1193180 Hz timer, giving 2400 whole ticks a second, and the quiet limit is five
// seconds of them, 12000.
struct SpeedCase {
  const char* name;
  uint16_t radioPort;
  uint16_t speed;
  uint16_t base, divisor, tickCount, ticksPerSecond;
  uint32_t quietLimit;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SpeedCase; failures then show the case name instead of raw bytes.
void PrintTo(const SpeedCase& c, std::ostream* os) { *os << c.name; }

class SerialSetupTest : public LineTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(SerialSetupTest, SetBusSpeedProgramsTheChosenUartAndTheTickTiming) {
  const SpeedCase c = GetParam();
  // The port choice has to be in place before the call, because SetBusSpeed picks the UART from
  // it. The table expects COM2 for port 2 and COM1 for 0, 1 and 3.
  gConfig.RadioPort = c.radioPort;
  SetBusSpeed(c.speed, kLineControl7E1);

  const uint16_t b = c.base;
  // Order matters: 0x9A is the 7E1 setting 0x1A with the divisor latch bit 0x80 added, which turns
  // the first two registers into the divisor bytes, and the last write closes the latch again. The
  // high byte is fixed at zero, so a new case needs a divisor below 256.
  const Writes expected = {{b + 3, 0x9A}, {b + 0, static_cast<uint8_t>(c.divisor)}, {b + 1, 0x00}, {b + 3, 0x1A}};
  // Compares the whole write log, so any extra register write fails, as would one made before
  // SetBusSpeed was called.
  EXPECT_EQ(Line().writes, expected);
  EXPECT_EQ(gSerialDriver.RadioUartBase, c.base);
  EXPECT_EQ(gSerialDriver.WorkingState.Divisor, c.divisor);
  EXPECT_EQ(gSerialDriver.Timing.BusSpeed, c.speed);
  EXPECT_EQ(gSerialDriver.Timing.TickCount, c.tickCount);
  EXPECT_EQ(gSerialDriver.Timing.TicksPerSecond, c.ticksPerSecond);
  EXPECT_EQ(gSerialDriver.Timing.QuietLimit, c.quietLimit);
}

INSTANTIATE_TEST_SUITE_P(Speeds, SerialSetupTest,
                         ::testing::Values(SpeedCase{"Port1At1200", 1, 1200, 0x3F8, 96, 497, 2400, 12000},
                                           SpeedCase{"Port2At9600", 2, 9600, 0x2F8, 12, 62, 19244, 96220},
                                           SpeedCase{"Port2At1200", 2, 1200, 0x2F8, 96, 497, 2400, 12000},
                                           SpeedCase{"Port0At9600", 0, 9600, 0x3F8, 12, 62, 19244, 96220},
                                           SpeedCase{"Port3At1200", 3, 1200, 0x3F8, 96, 497, 2400, 12000}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(LineTest, ClosingPutsBothUartsBackAsOpeningFoundThem) {
  // Values run line control, divisor low, divisor high, interrupt enable. They differ between the
  // ports, so swapped or partly restored registers show up, and they must be set before opening,
  // which records them.
  Line().com1 = {0x07, 0x30, 0x00, 0x05};
  Line().com2 = {0x1B, 0x01, 0x02, 0x0B};
  gConfig.RadioPort = 2;
  OpenRadioPort(1200, kLineControl8N1);
  // Opening silences interrupts on both ports, although only COM2 is selected.
  EXPECT_EQ(Line().com1.interruptEnable, 0);
  EXPECT_EQ(Line().com2.interruptEnable, 0);
  EXPECT_EQ(gSerialDriver.Com1State.Divisor, 0x0030);
  // Low byte 0x01 and high byte 0x02 combine to 0x0201, which proves the two halves are read in
  // the right order.
  EXPECT_EQ(gSerialDriver.Com2State.Divisor, 0x0201);
  // Only COM2 was used; COM1 still gets every register back.
  SetBusSpeed(9600, kLineControl7E1);
  CloseRadioPort();
  // The wanted values are written out again rather than taken from the driver's saved state, so a
  // wrong save cannot hide a wrong restore.
  for (const auto& [uart, want] : {std::pair{&Line().com1, ScriptedLine::Uart{0x07, 0x30, 0x00, 0x05}},
                                   std::pair{&Line().com2, ScriptedLine::Uart{0x1B, 0x01, 0x02, 0x0B}}}) {
    EXPECT_EQ(uart->lineControl, want.lineControl);
    EXPECT_EQ(uart->divisorLow, want.divisorLow);
    EXPECT_EQ(uart->divisorHigh, want.divisorHigh);
    EXPECT_EQ(uart->interruptEnable, want.interruptEnable);
  }
}

TEST_F(LineTest, QuietBusIsOneWaitOfTwentyEightTicks) {
  EXPECT_EQ(WaitBusQuiet(), BusOk);
  EXPECT_EQ(Line().Ticks(), 28u);
  EXPECT_EQ(Line().waits, 1u) << "nothing on the line: one sleep, no ticking";
}

// The character at tick 20 ends the first wait, and a full 28 ticks follow it, so the bus counts
// as quiet at tick 48 after two waits.
TEST_F(LineTest, CharacterDuringTheQuietGapRestartsTheCount) {
  Line().Arrive('x', 20);
  EXPECT_EQ(WaitBusQuiet(), BusOk);
  EXPECT_EQ(Line().Ticks(), 20u + 28u);
  EXPECT_EQ(Line().waits, 2u);
}

TEST_F(LineTest, QuietGapCountsFromTheLastCharacterHeardBeforeTheWait) {
  Line().nowNs = ScriptedLine::TicksNs(1000);
  // The last character was heard 20 ticks before the call, so only 28 - 20 = 8 ticks of silence
  // are still owed.
  gSerialDriver.LastHeardNs = ScriptedLine::TicksNs(1000 - 20);
  EXPECT_EQ(WaitBusQuiet(), BusOk);
  EXPECT_EQ(Line().Ticks(), 1000u + 8u);
}

TEST_F(LineTest, BusThatNeverGoesQuietIsBusyAfterFiveSecondsOfTicks) {
  // A character every 10 ticks never leaves a 28-tick gap, and the last one, at tick 12991, lies
  // beyond the 12000-tick limit used at 1200.
  for (int t = 1; t <= 13000; t += 10) Line().Arrive('z', t);
  EXPECT_EQ(SendFrame(std::vector<uint8_t>{kLeadByte}), BusBusy);
  EXPECT_EQ(Line().Ticks(), gSerialDriver.Timing.QuietLimit);
  // SendFrame waits for quiet before its first character, so giving up must leave nothing on the
  // line.
  EXPECT_TRUE(Line().sent.empty());
}

TEST_F(LineTest, EachCharacterIsSentOnlyAfterTheEchoOfThePreviousOne) {
  Line().echoDelayTicks = 20;
  const std::vector<uint8_t> frame = {kLeadByte, '0', '0', '2', '1'};
  EXPECT_EQ(SendFrame(frame), BusOk);
  // The literal is split because a hex escape takes in every hex digit after it; joined, the zeros
  // and digits would become part of the \x04.
  ASSERT_EQ(Line().sent, std::string("\x04" "0021"));
  for (size_t i = 1; i < Line().sentAtTick.size(); ++i) {
    // With the echo 20 ticks late, a gap of exactly 20 shows that the driver waits for the echo
    // and then sends without further delay.
    EXPECT_EQ(Line().sentAtTick[i] - Line().sentAtTick[i - 1], 20u) << "character " << i;
  }
}

struct EchoCase {
  const char* name;
  EchoFault fault;
  BusStatus status;
};

void PrintTo(const EchoCase& c, std::ostream* os) { *os << c.name; }

class EchoFaultTest : public LineTest, public ::testing::WithParamInterface<EchoCase> {};

TEST_P(EchoFaultTest, ABadEchoStopsTheFrameAtThatCharacter) {
  // Index 2 is the second '0'. Altered flips its lowest bit so that '1' comes back, while Damaged
  // returns the right character with a parity error.
  Line().echoFaults[2] = GetParam().fault;
  EXPECT_EQ(SendFrame(std::vector<uint8_t>{kLeadByte, '0', '0', '2', '1'}), GetParam().status);
  // The faulty character itself has gone out, so three are sent and the last two are held back.
  EXPECT_EQ(Line().sent.size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Faults, EchoFaultTest,
                         ::testing::Values(EchoCase{"Lost", EchoFault::Lost, BusNoEcho},
                                           EchoCase{"Altered", EchoFault::Altered, BusCollision},
                                           EchoCase{"ParityError", EchoFault::Damaged, BusCollision}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(LineTest, LostEchoIsGivenUpAfter255Ticks) {
  Line().echoFaults[0] = EchoFault::Lost;
  EXPECT_EQ(SendFrame(std::vector<uint8_t>{kLeadByte}), BusNoEcho);
  // Measured from the moment of sending, which leaves out the quiet wait before the frame.
  EXPECT_EQ(Line().Ticks() - Line().sentAtTick[0], 255u);
}

// Reply reception, with the characters put on the line directly.
class ReceiveTest : public LineTest {
 protected:
  // Puts the characters one tick apart, the first one from ticks after the present. The errors are
  // keyed by index into chars, so any prefix before the reply shifts them.
  void Arrive(const std::string& chars, int from, std::map<size_t, uint8_t> errors = {}) {
    for (size_t i = 0; i < chars.size(); ++i) {
      const auto e = errors.find(i);
      Line().Arrive(static_cast<uint8_t>(chars[i]), from + static_cast<int>(i), e == errors.end() ? 0 : e->second);
    }
  }
  BusStatus Receive() { return ReceiveReply(chars_, received_); }
  // Cuts the buffer to the received length, since the rest holds no part of the reply.
  std::string Received() const { return std::string(chars_.begin(), chars_.begin() + static_cast<long>(received_)); }

  std::array<uint8_t, kFrameBufferSize> chars_{};
  size_t received_ = 0;
};

TEST_F(ReceiveTest, ACompleteReplyHasTwiceItsCountPlusThirteenCharacters) {
  const std::string reply = ScriptedLine::ReplyFrame('y', 0xB600, {0, 1, 2});
  // The junk follows without a gap, so reception must stop by the count in the header and not by
  // silence. The total is one lead byte plus two characters for each of five header bytes, the
  // data bytes and the checksum: 1 + 2 * (5 + 3 + 1) = 19.
  Arrive(reply + "junk", 5);
  EXPECT_EQ(Receive(), BusOk);
  EXPECT_EQ(received_, 2u * 3 + 13);
  EXPECT_EQ(Received(), reply);
}

TEST_F(ReceiveTest, CharactersBeforeTheLeadByteAreDroppedEvenWhenDamaged) {
  const std::string reply = ScriptedLine::ReplyFrame('!', 0, {});
  // Errors 0 and 1 fall on 'a' and 'b'. Neither may end the reception or be counted in the
  // received length.
  Arrive("ab" + reply, 3, {{0, kLineStatusParityError}, {1, kLineStatusFramingError}});
  EXPECT_EQ(Receive(), BusOk);
  EXPECT_EQ(Received(), reply);
}

TEST_F(ReceiveTest, NoLeadByteWithinASecondOfTicksIsNoReply) {
  Arrive("0000", 2400);  // one tick too late to be looked at
  EXPECT_EQ(Receive(), BusNoReply);
  EXPECT_EQ(Line().Ticks(), 2399u) << "the lead wait's last look is at its 2399th tick";
  EXPECT_EQ(received_, 0u);
}

TEST_F(ReceiveTest, ReplyCharacterLaterThan255TicksIsACharacterTimeout) {
  const std::string reply = ScriptedLine::ReplyFrame('!', 0, {});
  // Seven characters are the lead byte and three encoded bytes, up to and including the count, so
  // the receiver is stopped inside a frame of known length, 13 characters here.
  Arrive(reply.substr(0, 7), 1);
  // The limit runs from the previous character, at tick 7, and not from the start of the reply.
  Line().Arrive(static_cast<uint8_t>(reply[7]), 7 + 255);
  EXPECT_EQ(Receive(), BusCharTimeout);
  EXPECT_EQ(received_, 7u);
}

TEST_F(ReceiveTest, ReplyCharacterThatComesJustInTimeIsTaken) {
  const std::string reply = ScriptedLine::ReplyFrame('!', 0, {});
  Arrive(reply.substr(0, 7), 1);
  Arrive(reply.substr(7), 7 + 253);
  EXPECT_EQ(Receive(), BusOk);
}

// Each wait keeps its length in ticks at both speeds: a character one tick
// inside it (or right on its last tick) is taken, one tick outside is not.
enum class Wait { Echo, ReplyLead, ReplyCharacter, QuietGap };

struct LateCase {
  const char* name;
  uint16_t speed;
  Wait wait;
  // Zero is the last tick at which a character still counts, -1 is one tick earlier and 1 is one
  // tick too late.
  int offset;  // ticks from the wait's last tick
  bool taken;
};

class LateCharacterTest : public ReceiveTest, public ::testing::WithParamInterface<LateCase> {};

TEST_P(LateCharacterTest, IsTakenOnlyInsideTheWait) {
  const LateCase& c = GetParam();
  // Must come before anything is scheduled: Arrive turns ticks into nanoseconds at once, using the
  // current speed, so a later change would leave the characters at the wrong tick.
  SetBusSpeed(c.speed, kLineControl7E1);
  const std::string reply = ScriptedLine::ReplyFrame('!', 0, {});
  switch (c.wait) {
    case Wait::Echo:
      Line().echoDelayTicks = 255 + c.offset;
      EXPECT_EQ(SendFrame(std::vector<uint8_t>{kLeadByte}) == BusOk, c.taken);
      break;
    case Wait::ReplyLead:
      // The last look is one tick short of a second: tick 2399 at 1200 and 19243 at 9600.
      Arrive(reply, gSerialDriver.Timing.TicksPerSecond - 1 + c.offset);
      EXPECT_EQ(Receive() == BusOk, c.taken);
      break;
    case Wait::ReplyCharacter:
      Arrive(reply.substr(0, 7), 1);
      // The last tick is 254 after the previous character, so the eighth may come at tick 261 but
      // not at 262.
      Arrive(reply.substr(7), 7 + 254 + c.offset);
      EXPECT_EQ(Receive() == BusOk, c.taken);
      break;
    case Wait::QuietGap: {
      const int at = 28 + c.offset;
      Line().Arrive('x', at);
      // The status is BusOk either way, so only the clock tells the outcomes apart: a character at
      // 27 moves the end to 55, one at 29 leaves it at 28.
      EXPECT_EQ(WaitBusQuiet(), BusOk);
      // A character taken inside the gap starts it again.
      EXPECT_EQ(Line().Ticks(), c.taken ? static_cast<uint64_t>(at + 28) : 28u);
      break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ticks, LateCharacterTest,
    ::testing::Values(LateCase{"EchoInsideAt1200", 1200, Wait::Echo, -1, true},
                      LateCase{"EchoOnTheLastTickAt1200", 1200, Wait::Echo, 0, true},
                      LateCase{"EchoOutsideAt1200", 1200, Wait::Echo, 1, false},
                      LateCase{"EchoInsideAt9600", 9600, Wait::Echo, -1, true},
                      LateCase{"EchoOutsideAt9600", 9600, Wait::Echo, 1, false},
                      LateCase{"ReplyLeadInsideAt1200", 1200, Wait::ReplyLead, -1, true},
                      LateCase{"ReplyLeadOnTheLastTickAt1200", 1200, Wait::ReplyLead, 0, true},
                      LateCase{"ReplyLeadOutsideAt1200", 1200, Wait::ReplyLead, 1, false},
                      LateCase{"ReplyLeadInsideAt9600", 9600, Wait::ReplyLead, -1, true},
                      LateCase{"ReplyLeadOutsideAt9600", 9600, Wait::ReplyLead, 1, false},
                      LateCase{"ReplyCharacterInsideAt1200", 1200, Wait::ReplyCharacter, -1, true},
                      LateCase{"ReplyCharacterOnTheLastTickAt1200", 1200, Wait::ReplyCharacter, 0, true},
                      LateCase{"ReplyCharacterOutsideAt1200", 1200, Wait::ReplyCharacter, 1, false},
                      LateCase{"ReplyCharacterInsideAt9600", 9600, Wait::ReplyCharacter, -1, true},
                      LateCase{"ReplyCharacterOutsideAt9600", 9600, Wait::ReplyCharacter, 1, false},
                      LateCase{"QuietGapInsideAt1200", 1200, Wait::QuietGap, -1, true},
                      LateCase{"QuietGapOutsideAt1200", 1200, Wait::QuietGap, 1, false},
                      LateCase{"QuietGapInsideAt9600", 9600, Wait::QuietGap, -1, true},
                      LateCase{"QuietGapOutsideAt9600", 9600, Wait::QuietGap, 1, false}),
    [](const auto& test) { return std::string(test.param.name); });

struct LineErrorCase {
  const char* name;
  uint8_t errors;
  BusStatus status;
};

void PrintTo(const LineErrorCase& c, std::ostream* os) { *os << c.name; }

class ReplyLineErrorTest : public ReceiveTest, public ::testing::WithParamInterface<LineErrorCase> {};

TEST_P(ReplyLineErrorTest, ALineErrorOnAReplyCharacterEndsTheReception) {
  // Puts the error on the fifth character, after the lead byte has been accepted, where errors are
  // no longer ignored.
  Arrive(ScriptedLine::ReplyFrame('!', 0, {}), 1, {{4, GetParam().errors}});
  EXPECT_EQ(Receive(), GetParam().status);
  // The four good characters stay counted; the damaged one is not added.
  EXPECT_EQ(received_, 4u);
}

// Parity takes precedence when framing fails too; framing or overrun alone is reported as a
// collision.
INSTANTIATE_TEST_SUITE_P(Errors, ReplyLineErrorTest,
                         ::testing::Values(LineErrorCase{"Parity", kLineStatusParityError, BusParityError},
                                           LineErrorCase{"ParityAndFraming",
                                                         kLineStatusParityError | kLineStatusFramingError,
                                                         BusParityError},
                                           LineErrorCase{"Framing", kLineStatusFramingError, BusCollision},
                                           LineErrorCase{"Overrun", kLineStatusOverrun, BusCollision}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
