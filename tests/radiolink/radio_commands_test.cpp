/*
 * Runs the radio commands against a scripted radio and checks the frames sent, the bytes returned,
 * the status left behind and the text on the screen. A command goes through the bus transaction to
 * a ScriptedLine, and the ScriptedRadio on it answers from its own memory unless a spoil function
 * changes the reply. The flags in gRadioLink tie the tests together: commands set them, recovery
 * replays the radio's state from them and a reset clears them. Radio speed and port speed are
 * changed by separate calls, so several tests check that both sides stay together.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "files/texts.h"
#include "headless_test.h"
#include "radiolink/bus_transaction.h"
#include "radiolink/communications_test.h"
#include "radiolink/radio_commands.h"
#include "radiolink/radio_link_state.h"
#include "radiolink/radio_memory_map.h"
#include "screen/text_screen.h"
#include "radiolink/serial_driver.h"
#include "screen/color_scheme.h"
#include "scripted_radio.h"
#include "ui/status_prompt.h"

namespace {

class CommandTest : public HeadlessTest {
 protected:
  // The raw pointer is taken before the move because World owns the line afterwards, while the
  // tests still need its request log and latency. The scripted radio refers to that same line, so
  // it is made once the line exists.
  void SetUp() override {
    HeadlessTest::SetUp();
    auto line = std::make_unique<ScriptedLine>();
    line_ = line.get();
    World().SetSerial(std::move(line));
    radio_ = std::make_unique<ScriptedRadio>(*line_);
    SetBusSpeed(1200, kLineControl7E1);
  }

  ScriptedLine& Line() { return *line_; }
  ScriptedRadio& Radio() { return *radio_; }
  const std::vector<Request>& Requests() { return line_->requests; }
  // Both status rows, 38 columns each from column 42, joined by a bar. ScreenText takes the row
  // first, then the column.
  std::string StatusLine() { return ScreenText(4, 42, 38) + "|" + ScreenText(5, 42, 38); }
  // Builds the text StatusLine returns. Neither part may be longer than 38 characters: the
  // subtraction is unsigned and would wrap to a huge length.
  static std::string Padded(const std::string& a, const std::string& b) {
    return a + std::string(38 - a.size(), ' ') + "|" + b + std::string(38 - b.size(), ' ');
  }
  // Every request from the n-th on fails with a NAK.
  void NakFrom(size_t first, size_t last = SIZE_MAX) {
    // The bounds are captured by value because the function is called long after NakFrom has
    // returned. Requests count from 1, both ends are included, and each repeated attempt counts as
    // a request of its own.
    Radio().spoil = [first, last](size_t n, const Request&, Response& reply) {
      if (n >= first && n <= last) Nak(reply);
    };
  }

  ScriptedLine* line_ = nullptr;
  std::unique_ptr<ScriptedRadio> radio_;
};

// The count is one more than the bytes wanted, since the reply data starts with an extra byte; the
// value is data byte one, not zero.
TEST_F(CommandTest, ByteReadSendsCountTwoAndTakesReplyDataByteOne) {
  uint8_t value = 0;
  Radio().memory[0xB60D] = 0x31;
  (void)ReadRadioByte(value, 0xB60D);
  EXPECT_EQ(gBusStatusVariable, BusOk);
  EXPECT_EQ(value, 0x31);
  ASSERT_EQ(Requests().size(), 1u);
  EXPECT_EQ(Requests()[0].frame, "007902;60=<2");
}

// Only the memory bytes a read asked for reach the buffer, and a read that
// failed leaves zeros there, never what an earlier exchange left.
TEST_F(CommandTest, AReadLeavesOnlyItsOwnBytesInTheBuffer) {
  auto& buffer = gRadioLink.BlockBuffer;
  // Filled with a value the read has to replace, so that a byte left over from before would be
  // noticed.
  buffer.fill(0xEE);
  BusStatus status = BusOk;
  BusTransaction(status, buffer, 0xB600, 17, kReadOpcode, 0);
  ASSERT_EQ(status, BusOk);
  for (int i = 0; i < 16; ++i) ASSERT_EQ(buffer[static_cast<size_t>(i)], Radio().memory[0xB600 + i]) << i;
  EXPECT_EQ(buffer[16], 0x00) << "nothing past the sixteen bytes asked for";

  // The first read was request 1, so the second read fails from its first attempt on.
  // BusTransaction is called directly here and returns its failure without the recovery that the
  // commands add.
  NakFrom(2);
  status = BusOk;
  BusTransaction(status, buffer, 0xB610, 17, kReadOpcode, 0);
  ASSERT_EQ(status, BusNak);
  for (int i = 0; i < 17; ++i) ASSERT_EQ(buffer[static_cast<size_t>(i)], 0x00) << i;
  uint8_t value = 0xEE;
  (void)ReadRadioByte(value, 0xB60D);
  // A failed single-byte read hands back zero, so the caller has to look at the status to tell it
  // from a real zero. A failed block read differs: it leaves the caller's bytes as they were.
  EXPECT_EQ(value, 0x00);
}

TEST_F(CommandTest, ByteWritesSendZeroThenTheValueWithTheirOwnOpcode) {
  (void)WriteRadioByte(0xA5, 0xB648);
  (void)WriteRadioByteX(0x5A, 0x1234);
  EXPECT_EQ(gBusStatusVariable, BusOk);
  ASSERT_EQ(Requests().size(), 2u);
  EXPECT_EQ(Radio().Opcodes(), "YX");
  for (const Request& r : Requests()) EXPECT_EQ(r.count, 2);
  EXPECT_EQ(Requests()[0].data, (std::vector<uint8_t>{0x00, 0xA5}));
  EXPECT_EQ(Requests()[1].data, (std::vector<uint8_t>{0x00, 0x5A}));
  EXPECT_EQ(Radio().memory[0xB648], 0xA5);
  EXPECT_EQ(Radio().memory[0x1234], 0x5A);
}

TEST_F(CommandTest, BlockReadsGoInChunksOfSixteen) {
  const struct {
    int16_t length;
    // Each count is the chunk's bytes plus one: 42 splits into 16, 16 and 10 and so gives 17, 17
    // and 11. A length of zero sends no request.
    std::vector<uint8_t> counts;
  } cases[] = {{42, {17, 17, 11}}, {10, {11}}, {16, {17}}, {0, {}}};
  for (const auto& c : cases) {
    Line().requests.clear();
    // One byte longer than the read, so that a write past the length would spoil the 0xEE at the
    // end.
    std::vector<uint8_t> block(static_cast<size_t>(c.length) + 1, 0xEE);
    (void)ReadRadioBlock(block, c.length, 0xB600);
    std::vector<uint8_t> counts;
    for (const Request& r : Requests()) counts.push_back(r.count);
    EXPECT_EQ(counts, c.counts) << c.length;
    for (int i = 0; i < c.length; ++i) ASSERT_EQ(block[i], Radio().memory[0xB600 + i]) << c.length << " @" << i;
    EXPECT_EQ(block[c.length], 0xEE) << "nothing past the length";
    if (!Requests().empty()) {
      // Integer division finds the start of the last chunk: for 42 bytes, 41 / 16 * 16 = 32, and
      // for 16 bytes, 15 / 16 * 16 = 0, which is still the first chunk.
      EXPECT_EQ(Requests().back().address, 0xB600 + (c.length - 1) / 16 * 16);
    }
  }
}

TEST_F(CommandTest, BlockWriteSendsSeventeenSeventeenAndThirteenDataBytes) {
  std::vector<uint8_t> block(44);
  // Rising values from 0x80 to 0xAB make a swapped or shifted chunk visible, which a constant fill
  // would not.
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(0x80 + i);
  (void)WriteRadioBlock(block, 44, 0xB667);
  EXPECT_EQ(gBusStatusVariable, BusOk);
  ASSERT_EQ(Requests().size(), 3u);
  const size_t sizes[] = {17, 17, 13};
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(Requests()[k].data.size(), sizes[k]);
    EXPECT_EQ(Requests()[k].count, sizes[k]);
    EXPECT_EQ(Requests()[k].data[0], 0x00);
    // Addresses move on by 16 and not by the 17 bytes sent, because the leading zero of each chunk
    // is not stored.
    EXPECT_EQ(Requests()[k].address, 0xB667 + 16 * k);
  }
  for (size_t i = 0; i < block.size(); ++i) EXPECT_EQ(Radio().memory[0xB667 + i], block[i]);
}

TEST_F(CommandTest, FailedWriteChunkStopsTheBlockAndShowsPopup58) {
  std::vector<uint8_t> block(44, 0x11);
  NakFrom(2);  // the second chunk and everything after it, recovery included
  EXPECT_TRUE(RunUntilScriptEnds([&] { (void)WriteRadioBlock(block, 44, 0xB667); }));
  EXPECT_NE(GridDump().find("Radio Not Programmed"), std::string::npos) << GridDump();
  EXPECT_EQ(gBusStatusVariable, BusNak);
  for (const Request& r : Requests()) EXPECT_NE(r.address, 0xB667 + 32) << "no chunk after the failed one";
  // The third chunk's place still holds the scripted radio's own fill, worked out from the
  // address, and not the 0x11 of the block.
  EXPECT_EQ(Radio().memory[0xB667 + 32], static_cast<uint8_t>((0xB667 + 32) * 7 + 3));
}

TEST_F(CommandTest, FailedReadChunkKeepsItsBytesAndItsStatus) {
  // Chunk 2's five attempts and the five of its repeat after the recovery.
  NakFrom(2, 11);
  std::vector<uint8_t> block(42, 0xEE);
  (void)ReadRadioBlock(block, 42, 0xB600);
  EXPECT_EQ(Radio().Opcodes(), std::string(12, 'y'));
  EXPECT_EQ(gBusStatusVariable, BusNak) << "a good last chunk does not hide the failed one";
  EXPECT_EQ(StatusLine(), Padded("Serial Bus Error:", " $8 - Negative Acknowledge"));
  for (int i = 0; i < 42; ++i) {
    // Bytes 16 to 31 belong to the failed chunk and keep the caller's 0xEE. A block read goes on
    // after a failure, where a block write stops.
    const uint8_t want = i >= 16 && i < 32 ? 0xEE : Radio().memory[0xB600 + i];
    ASSERT_EQ(block[i], want) << i;
  }
}

struct ErrorTextCase {
  uint16_t code;
  const char* line2;
};

TEST_F(CommandTest, ReportBusErrorShowsEachCodesTextBlinking) {
  const ErrorTextCase cases[] = {
      {1, " $1 - Parity Error"},       {2, " $2 - No Acknowledge"},   {3, " $3 - Inter-Packet Delay Violation"},
      {4, " $4 - Invalid Checksum"},   {5, " $5 - Power Failure"},    {6, " $6 - Multiple Collisions"},
      {7, " $7 - Invalid Opcode"},     {8, " $8 - Negative Acknowledge"},
      {9, " $9 - No-Program Acknowledge"},
  };
  for (const ErrorTextCase& c : cases) {
    ReportBusError(c.code);
    EXPECT_EQ(StatusLine(), Padded("Serial Bus Error:", c.line2)) << c.code;
    EXPECT_EQ(AttrAt(4, 42) & 0x80, 0x80) << "blinking";
  }
  // Code 0 means no error and blanks both rows, which is how a successful command removes the
  // message before it.
  ReportBusError(0);
  EXPECT_EQ(StatusLine(), Padded("", ""));
}

TEST_F(CommandTest, EveryTransactionShowsAccessingTheBusUntilItsReport) {
  // A bare transaction puts the message up and leaves it there; taking it down is the work of the
  // command's report, as the SendStop below shows.
  BusTransaction(gBusStatusVariable, gRadioLink.BusBuffer, 0, 0, kStopOpcode, 0);
  EXPECT_EQ(StatusLine(), Padded("Accessing Serial Bus.", ""));
  EXPECT_EQ(AttrAt(4, 42) & 0x80, 0x80);
  (void)SendStop();
  EXPECT_EQ(StatusLine(), Padded("", "")) << "a successful command clears it";
}

TEST_F(CommandTest, TraceLineStaysAwayUnlessAskedFor) {
  (void)SendStop();
  EXPECT_EQ(ScreenText(3, 2, 39) + ScreenText(4, 2, 39), std::string(78, ' '));
}

TEST_F(CommandTest, TraceLineShowsTheLinkFlagsAndTheOpcode) {
  gRadioLink.BusTrace = true;
  (void)SendStop();
  (void)SendReset();
  uint8_t value = 0;
  (void)ReadRadioByte(value, 0xB60D);
  // The stop raised its flag and the reset lowered it again, so the read is traced with Stop=N.
  // The opcode is printed in decimal: 121 is 'y', and the 88 further down is 'X'. The text runs on
  // from row 3 into row 4 after 39 columns.
  EXPECT_EQ(ScreenText(3, 2, 39) + ScreenText(4, 2, 10), "Baud=952   Stop=N  Tune=N  RxT0=N Op=       121  ");
  gRadioLink.HighSpeedActive = gRadioLink.StopSent = gRadioLink.TuneActive = gRadioLink.RxTestActive = true;
  (void)WriteRadioByteX(1, 0x2000);
  EXPECT_EQ(ScreenText(3, 2, 39) + ScreenText(4, 2, 10), "Baud=7600  Stop=Y  Tune=Y  RxT0=Y Op=        88  ");
}

struct RecoveryCase {
  const char* name;
  bool highSpeed, stop, tune, rxTest;
  std::string replayed;  // opcodes between the failed attempts and the repeat
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RecoveryCase. Failures then show the case name and not the raw bytes.
void PrintTo(const RecoveryCase& c, std::ostream* os) { *os << c.name; }

class RecoveryTest : public CommandTest, public ::testing::WithParamInterface<RecoveryCase> {};

TEST_P(RecoveryTest, ReplaysWhatTheFlagsSayThenRepeatsTheCommand) {
  const RecoveryCase c = GetParam();
  gRadioLink.HighSpeedActive = c.highSpeed;
  gRadioLink.StopSent = c.stop;
  gRadioLink.TuneActive = c.tune;
  gRadioLink.RxTestActive = c.rxTest;
  // The port must match the flag, since a set HighSpeedActive stands for a link already running at
  // 9600 on both sides.
  SetBusSpeed(c.highSpeed ? 9600 : 1200, kLineControl7E1);
  // Spoils just the five attempts of the first try. Request 6 is then the first replayed command,
  // or the repeated read when no flag is set.
  NakFrom(1, 5);
  Radio().memory[0xB60D] = 0x42;
  uint8_t value = 0;
  (void)ReadRadioByte(value, 0xB60D);

  // The replay has a fixed order: speed, stop, tune, receive test. With all flags set the log
  // reads "yyyyy.!01y".
  EXPECT_EQ(Radio().Opcodes(), "yyyyy" + c.replayed + "y");
  EXPECT_EQ(gBusStatusVariable, BusOk);
  EXPECT_EQ(value, 0x42);
  EXPECT_EQ(Beeps(), 1);
  EXPECT_EQ(ScreenText(2, 42, 38), std::string(38, ' ')) << "the recovery prompt is cleared again";
  EXPECT_EQ(gSerialDriver.Timing.BusSpeed, c.highSpeed ? 9600 : 1200);
  for (const Request& r : Requests()) {
    switch (r.opcode) {
      case kSpeedOpcode:
        // The count is 0x33 although two data bytes follow, so it is not a length here. The speed
        // commands outside recovery carry 0x30 or 0x33 as data instead.
        EXPECT_EQ(r.count, 0x33);
        EXPECT_EQ(r.data, (std::vector<uint8_t>{0x00, 0x04}));
        break;
      case kRxTestOpcode:
        EXPECT_EQ(r.count, 2);
        EXPECT_EQ(r.data, (std::vector<uint8_t>{0x00, 0x80}));
        break;
      case kStopOpcode:
      case kTuneOpcode:
        EXPECT_EQ(r.count, 0);
        break;
      default:
        break;
    }
  }
}

// One case for each flag alone ties it to its opcode, and the case with all of them fixes the
// order. The lambda turns the names into test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Flags, RecoveryTest,
                         ::testing::Values(RecoveryCase{"None", false, false, false, false, ""},
                                           RecoveryCase{"HighSpeed", true, false, false, false, "."},
                                           RecoveryCase{"Stop", false, true, false, false, "!"},
                                           RecoveryCase{"Tune", false, false, true, false, "0"},
                                           RecoveryCase{"RxTest", false, false, false, true, "1"},
                                           RecoveryCase{"All", true, true, true, true, ".!01"}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(CommandTest, RecoveryWhoseSpeedChangeIsRefusedStaysWithTheRadioAt1200) {
  gRadioLink.HighSpeedActive = true;
  SetBusSpeed(9600, kLineControl7E1);
  // Requests 1 to 5 are the reads and 6 to 10 the speed change, so request 11, the repeated read,
  // is the first to get through.
  NakFrom(1, 10);  // the five reads, then the five attempts of the speed change
  Radio().memory[0xB60D] = 0x42;
  uint8_t value = 0;
  EXPECT_EQ(ReadRadioByte(value, 0xB60D), BusOk);
  EXPECT_EQ(Radio().Opcodes(), "yyyyy.....y");
  EXPECT_EQ(value, 0x42);
  // The flag has to fall along with the speed; left set, it would claim a 9600 link that the radio
  // refused.
  EXPECT_FALSE(gRadioLink.HighSpeedActive);
  EXPECT_EQ(gSerialDriver.Timing.BusSpeed, 1200);
}

TEST_F(CommandTest, RecoveryPromptIsShownWhileItRuns) {
  gRadioLink.StopSent = true;
  std::string promptDuringReplay;
  // The prompt is gone again by the time the command returns, so it is sampled from inside the
  // radio's reply, at the moment the replayed stop arrives. Capturing the string by reference
  // works because it outlives the call.
  Radio().spoil = [this, &promptDuringReplay](size_t n, const Request& r, Response& reply) {
    if (n <= 5) Nak(reply);
    if (r.opcode == kStopOpcode) promptDuringReplay = ScreenText(2, 42, 31);
  };
  uint8_t value = 0;
  (void)ReadRadioByte(value, 0);
  EXPECT_EQ(promptDuringReplay, "Attempting Serial Bus Recovery.");
}

TEST_F(CommandTest, RadioThatDoesNotAnswerGetsNoRecovery) {
  // Set so that a recovery, if one were started, would show up as a '!' in the log.
  gRadioLink.StopSent = true;
  Radio().spoil = [](size_t, const Request&, Response& reply) { Silence(reply); };
  uint8_t value = 0;
  (void)ReadRadioByte(value, 0xB60D);
  EXPECT_EQ(Radio().Opcodes(), "yyyyy");
  EXPECT_EQ(gBusStatusVariable, BusNoReply);
  EXPECT_EQ(Beeps(), 0);
  EXPECT_EQ(StatusLine(), Padded("Serial Bus Error:", " $2 - No Acknowledge"));
}

TEST_F(CommandTest, RecoveryLeavesTheRepeatsStatusOnly) {
  NakFrom(1);
  gRadioLink.StopSent = true;
  (void)WriteRadioByte(7, 0x100);
  // Five attempts at the write, five at the replayed stop and five at the repeat. A failed replay
  // does not keep the command from being repeated.
  EXPECT_EQ(Radio().Opcodes(), std::string(5, 'Y') + std::string(5, '!') + std::string(5, 'Y'));
  EXPECT_EQ(gBusStatusVariable, BusNak);
  EXPECT_EQ(Requests().back().data, (std::vector<uint8_t>{0x00, 0x07})) << "the repeat sends the caller's data again";
}

TEST_F(CommandTest, HighSpeedNotAllowedSendsNothingAndShowsNothing) {
  gRadioLink.HighSpeedAllowed = false;
  gMessageLines.StatusLine1 = "untouched";
  ShowStatus(Blink::No, ClearAfter::No, kStatusAsLeft);
  (void)RadioHighSpeed();
  EXPECT_TRUE(Requests().empty());
  EXPECT_FALSE(gRadioLink.HighSpeedActive);
  EXPECT_EQ(ScreenText(4, 42, 9), "untouched");
  // The port speed obeys HighSpeedAllowed too. Otherwise the computer would go to 9600 while the
  // radio, never told to, stayed at 1200.
  UseHighSpeed();
  EXPECT_EQ(gSerialDriver.Timing.BusSpeed, 1200) << "the computer stays with the radio";
}

TEST_F(CommandTest, SpeedCommandsMoveBothSides) {
  (void)RadioHighSpeed();
  UseHighSpeed();
  EXPECT_TRUE(gRadioLink.HighSpeedActive);
  EXPECT_EQ(gSerialDriver.Timing.BusSpeed, 9600);
  (void)RadioLowSpeed();
  UseLowSpeed();
  EXPECT_FALSE(gRadioLink.HighSpeedActive);
  EXPECT_EQ(gSerialDriver.Timing.BusSpeed, 1200);
  ASSERT_EQ(Requests().size(), 2u);
  EXPECT_EQ(Requests()[0].data, (std::vector<uint8_t>{0x00, 0x30}));
  EXPECT_EQ(Requests()[1].data, (std::vector<uint8_t>{0x00, 0x33}));
  EXPECT_EQ(Requests()[1].count, 2);
}

TEST_F(CommandTest, SlowAdapterKeepsTheRadioAtLowSpeedAndSaysSoOnce) {
  // Sixteen milliseconds is too slow and the 1.5 of FastAdapterKeepsHighSpeed is fine. The exact
  // limit between them is not fixed by these tests.
  Line().latencyMicros = 16000;
  (void)RadioHighSpeed();
  EXPECT_TRUE(Requests().empty());
  EXPECT_FALSE(gRadioLink.HighSpeedAllowed);
  EXPECT_EQ(gMessageLines.StatusLine1, Say(TextId::slow_adapter_1));
  EXPECT_EQ(StatusLine(), Padded("Serial Adapter Too Slow For 9600 Baud.", " Radio Kept At 1200 Baud."));
  EXPECT_EQ(World().ElapsedMs(), 0u) << "the notice holds nothing up; a key wait clears it later";
  EXPECT_TRUE(gTextScreen.ClearWaiting);
  // Emptied by hand so that a second notice would be seen. HighSpeedAllowed is now false, and the
  // second call leaves without a word.
  gMessageLines.StatusLine1 = "";
  (void)RadioHighSpeed();
  UseHighSpeed();
  EXPECT_EQ(gMessageLines.StatusLine1, "");
  EXPECT_EQ(gSerialDriver.Timing.BusSpeed, 1200);
}

TEST_F(CommandTest, FastAdapterKeepsHighSpeed) {
  Line().latencyMicros = 1500;
  (void)RadioHighSpeed();
  EXPECT_TRUE(gRadioLink.HighSpeedActive);
  EXPECT_EQ(Requests().size(), 1u);
}

TEST_F(CommandTest, ResetClearsTheFlagsWithoutTheBusMessage) {
  gRadioLink.HighSpeedActive = gRadioLink.StopSent = gRadioLink.TuneActive = gRadioLink.RxTestActive = true;
  gRadioLink.BusTrace = true;
  NakFrom(1);
  (void)SendReset();
  // All four flags were up, so a recovery would have added ".!01" here. A reset is tried five
  // times and then given up, and the flags fall even though the radio refused it.
  EXPECT_EQ(Radio().Opcodes(), "#####") << "no recovery";
  EXPECT_FALSE(gRadioLink.HighSpeedActive || gRadioLink.StopSent || gRadioLink.TuneActive || gRadioLink.RxTestActive);
  EXPECT_EQ(ScreenText(3, 2, 39), std::string(39, ' ')) << "no trace line";
  EXPECT_EQ(StatusLine(), Padded("Serial Bus Error:", " $8 - Negative Acknowledge"));
}

TEST_F(CommandTest, ResetRadioKeepsTheCallersStatus) {
  gBusStatusVariable = BusCharTimeout;
  (void)RadioHighSpeed();
  ResetRadio();
  EXPECT_EQ(gBusStatusVariable, BusOk) << "RadioHighSpeed starts from BusOk";
  // The first ResetRadio found BusOk and so could not show that the status is kept; a value other
  // than BusOk is needed for that.
  gBusStatusVariable = BusCharTimeout;
  ResetRadio();
  EXPECT_EQ(gBusStatusVariable, BusCharTimeout);
  EXPECT_EQ(Radio().Opcodes(), ".##");
  EXPECT_EQ(gSerialDriver.Timing.BusSpeed, 1200);
}

// Both sequences set the low speed (0x33) before the high one (0x30) and end with both sides at
// 9600; they differ in whether the stop comes between the speed changes or ahead of them.
// CloseScreenLink undoes either with a single reset and brings the port back to 1200.
TEST_F(CommandTest, ScreenSequencesRunTheirCommandsInOrder) {
  const struct {
    void (*open)();
    std::string opcodes;
    std::vector<uint8_t> speeds;
  } cases[] = {{OpenLinkRadioSpeedFirst, ".!.", {0x33, 0x30}}, {OpenLinkStopFirst, "!..", {0x33, 0x30}}};
  for (const auto& c : cases) {
    Line().requests.clear();
    c.open();
    EXPECT_EQ(Radio().Opcodes(), c.opcodes);
    std::vector<uint8_t> speeds;
    for (const Request& r : Requests()) {
      // Takes the second data byte, since the first is the leading zero.
      if (r.opcode == kSpeedOpcode) speeds.push_back(r.data[1]);
    }
    EXPECT_EQ(speeds, c.speeds);
    EXPECT_EQ(gSerialDriver.Timing.BusSpeed, 9600);
    EXPECT_TRUE(gRadioLink.StopSent && gRadioLink.HighSpeedActive);
    CloseScreenLink();
    EXPECT_EQ(Radio().Opcodes(), c.opcodes + "#");
    EXPECT_EQ(gSerialDriver.Timing.BusSpeed, 1200);
    EXPECT_FALSE(gRadioLink.StopSent || gRadioLink.HighSpeedActive);
  }
  Line().requests.clear();
  (void)EndRadioSession();
  EXPECT_EQ(Radio().Opcodes(), "!#");
}

TEST_F(CommandTest, CommunicationsTestTellsWhetherTheRadioAnswers) {
  EXPECT_TRUE(CommunicationsTest());
  // A stop, three reads for the identity and a reset. The reset is also what leaves StopSent false
  // below.
  EXPECT_EQ(Radio().Opcodes(), "!yyy#");
  EXPECT_EQ(StatusLine(), Padded("Radio Communications OK.", ""));
  EXPECT_FALSE(gRadioLink.StopSent);

  Line().requests.clear();
  // The stop and the first read may succeed; one failed read is enough to fail the whole test of
  // the link.
  NakFrom(3, 100);  // the identity read fails
  EXPECT_FALSE(CommunicationsTest());
  EXPECT_EQ(StatusLine(), Padded("Radio Communications Failed.", ""));
  EXPECT_EQ(Requests().back().opcode, kResetOpcode) << "the radio is reset all the same";
}

}  // namespace
