/*
 * Runs the battery threshold screen with scripted keys against a simulated radio, and judges each
 * run by the text drawn, the requests the radio heard and the bytes left in its memory. The
 * fixture identifies the radio before each test. A test that runs the screen again first resets
 * the program state, and also plugs in a new radio unless the changed memory is to be kept. The
 * last two tests go below the screen and call the functions that settle a block with a write still
 * in doubt.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alignment/alignment_block.h"
#include "alignment/alignment_screens.h"
#include "alignment/threshold_text.h"
#include "alignment_fixture.h"
#include "files/configuration.h"
#include "radiolink/bus_packet.h"
#include "radiolink/radio_commands.h"

namespace {

using Strings = std::vector<std::string>;

// The thresholds sit at offsets 0x16 to 0x19, so the first one is at 0xB6B6 in the requests below.
constexpr uint16_t kSecondBlock = 0xB6A0;  // where the simulated radio keeps it
// The checksum byte follows the block: 0xB6A0 + 34 is 0xB6C2.
constexpr int kLength = 34;                // with its version byte 0x31

class BatteryTest : public AlignmentTest {
 protected:
  void SetUp() override {
    AlignmentTest::SetUp();
    Identify();
  }
  uint8_t Threshold(int offset) { return Radio().Peek(static_cast<uint16_t>(kSecondBlock + offset)); }
  // Changes the simulated memory directly and recomputes the checksums, so the screen starts from
  // a block that matches its checksum.
  void SetThreshold(int offset, uint8_t v) {
    Radio().Poke(static_cast<uint16_t>(kSecondBlock + offset), v);
    FixChecksums(Radio().Memory());
  }
  // The four threshold texts: nickel-cadmium receive, transmit, alkaline receive, transmit.
  Strings Shown() { return {WorkText(26, 9, 11), WorkText(41, 9, 11), WorkText(26, 11, 11), WorkText(41, 11, 11)}; }
};

// The text is always 11 characters here, the number padded to three places and the volts to four.
// One step is about 0.055 V: 157 gives 8.58, shown as 8.6, and 1 already rounds up to 0.1.
TEST(ThresholdTextTest, RawValueWithItsVoltage) {
  struct Case {
    uint8_t v;
    const char* text;
  };
  for (const Case c : {Case{157, "157( 8.6 V)"}, Case{255, "255(13.9 V)"}, Case{0, "  0( 0.0 V)"},
                       Case{1, "  1( 0.1 V)"}, Case{100, "100( 5.5 V)"}, Case{183, "183(10.0 V)"}}) {
    EXPECT_EQ(ThresholdText(c.v), c.text);
  }
  EXPECT_NEAR(ThresholdVolts(255), 13.93, 0.005);
}

TEST_F(BatteryTest, OpeningShowsTheFourThresholds) {
  EXPECT_TRUE(Run(BatteryThresholdScreen));
  EXPECT_EQ(WorkText(28, 2, 25), "BATT THRESHOLD ADJUSTMENT");
  EXPECT_EQ(WorkText(28, 3, 25), std::string(25, static_cast<char>(196)));
  EXPECT_EQ(WorkText(25, 8, 4), " RX ");
  EXPECT_EQ(WorkText(40, 8, 4), " TX ");
  EXPECT_EQ(WorkText(15, 9, 6), "NICAD ");
  EXPECT_EQ(WorkText(15, 11, 6), "ALKLI ");
  EXPECT_EQ(Shown(), (Strings{"157( 8.6 V)", "150( 8.2 V)", "145( 7.9 V)", "140( 7.6 V)"}));
  EXPECT_EQ(WorkText(54, 5, 3), "255");
  // Integer arithmetic: 30 * 157 / 255 is 18, so the cell looked at is column 43 of row 6.
  EXPECT_EQ(WorkChar(25 + 30 * 157 / 255, 6), 177) << "the bar follows the current field";
  EXPECT_NE(GridDump().find(":BATT ADJ"), std::string::npos);
  // The block's address is read from 0xB691 and 0xB692, then the version byte that decides its
  // length. The block comes in chunks of 16, 16 and 2 bytes, 34 in all; the count after the slash
  // is one more than the bytes taken. The last read is the checksum's place.
  EXPECT_EQ(Heard(), (Strings{"!", ".33", ".30", "y B691/2", "y B692/2", "y B60D/2", "y B6A0/17", "y B6B0/17",
                              "y B6C0/3", "y B6C2/2"}));
}

TEST_F(BatteryTest, EachStepIsWrittenAtOnceWithTheChecksum) {
  Press("Up Tab Down Down F10");
  // F10 makes the run return false; the runs without it return true.
  EXPECT_FALSE(Run(BatteryThresholdScreen));
  EXPECT_EQ(Threshold(0x16), 158);
  EXPECT_EQ(Threshold(0x17), 148);
  EXPECT_TRUE(ChecksumHolds(kSecondBlock, kLength));
  Strings writes = HeardWrites();
  // Keeps only the letter and the address, as the data written does not matter to the order. Each
  // of the three steps must give its threshold write followed at once by a checksum write.
  for (std::string& w : writes) w = w.substr(0, 6);
  EXPECT_EQ(writes, (Strings{"Y B6B6", "Y B6C2", "Y B6B7", "Y B6C2", "Y B6B7", "Y B6C2"}));
  EXPECT_EQ(HeardSince(Heard().size() - 1), (Strings{"#"}));
  // The checksum byte as it was read goes into the archive, read once before the first write.
  int checksumReads = 0;
  for (const std::string& r : Heard()) checksumReads += r == "y B6C2/2";
  EXPECT_EQ(checksumReads, 1);
}

TEST_F(BatteryTest, StepsStopAtTheConverterRange) {
  SetThreshold(0x16, 255);
  SetThreshold(0x17, 0);
  // A step past 255 must be refused, since in one byte it would wrap round to 0.
  Press("Up");
  EXPECT_TRUE(Run(BatteryThresholdScreen));
  EXPECT_EQ(Shown()[0], "255(13.9 V)");
  EXPECT_EQ(StatusText(), "Adjustment At MAXIMUM Value.|");
  // Only the program starts afresh; the radio stays, so its second threshold is still the 0 set
  // above.
  ResetProgramState();
  Press("Tab Down");
  EXPECT_TRUE(Run(BatteryThresholdScreen));
  EXPECT_EQ(Shown()[1], "  0( 0.0 V)");
  EXPECT_EQ(StatusText(), "Adjustment At MINIMUM Value.|");
  EXPECT_EQ(Threshold(0x17), 0);
  EXPECT_TRUE(ChecksumHolds(kSecondBlock, kLength));
}

TEST_F(BatteryTest, TabAndShiftTabGoRoundTheFourThresholds) {
  struct Case {
    const char* keys;
    int offset;  // the threshold that Up then changes
  };
  // Four Tabs come back to the first threshold, and Shift-Tab from the first goes to the last.
  // Enter moves on as Tab does: in the last case 0x17, back to 0x16, then round to 0x19.
  for (const Case c : {Case{"Tab Tab Tab Tab", 0x16}, Case{"S-Tab", 0x19}, Case{"Tab Tab", 0x18},
                       Case{"Enter S-Tab S-Tab", 0x19}}) {
    ResetProgramState();
    UseRadio(std::make_shared<SimRadio>(RadioModel::Vx27));
    const uint8_t before = Threshold(c.offset);
    Press(std::string(c.keys) + " Up");
    EXPECT_TRUE(Run(BatteryThresholdScreen));
    EXPECT_EQ(Threshold(c.offset), before + 1) << c.keys;
  }
}

TEST_F(BatteryTest, TypedNumberIsShownButNotStored) {
  // The field is 11 characters wide, so after the three typed ones eight Dels clear the old
  // remainder. Enter and Shift-Tab leave the field and return to it before Up.
  Press("text:100 Del Del Del Del Del Del Del Del Enter S-Tab Up");
  EXPECT_TRUE(Run(BatteryThresholdScreen));
  EXPECT_EQ(Shown()[0], "158( 8.6 V)") << "Up steps from the radio's 157, not from 100";
  EXPECT_EQ(Threshold(0x16), 158);
  ResetProgramState();
  UseRadio(std::make_shared<SimRadio>(RadioModel::Vx27));
  Press("text:100 Del Del Del Del Del Del Del Del Enter");
  EXPECT_TRUE(Run(BatteryThresholdScreen));
  EXPECT_EQ(WorkText(26, 9, 11), "100        ");
  EXPECT_TRUE(HeardWrites().empty());
}

TEST_F(BatteryTest, BlockLengthAndChecksumPlaceFollowTheRadio) {
  struct Case {
    uint8_t version, modelByte;
    int length;
  };
  // A version above 0x10 means 34 bytes whatever the model byte, as the last case shows. At 0x10
  // the model byte decides: 0x2B gives 31, 0x05 gives 29. The checksum then goes to 0xB6C2, 0xB6BF
  // or 0xB6BD.
  for (const Case c : {Case{0x11, 0x05, 34}, Case{0x10, 0x2B, 31}, Case{0x10, 0x05, 29}, Case{0x31, 0x2B, 34}}) {
    ResetProgramState();
    UseRadio(std::make_shared<SimRadio>(RadioModel::Vx27));
    Radio().Poke(kIdentityAddress + 13, c.version);
    Radio().Poke(kIdentityAddress + 12, c.modelByte);
    FixChecksums(Radio().Memory());
    // This is where the longest block has its checksum; a shorter block must leave it untouched.
    const uint8_t beyond = Radio().Peek(static_cast<uint16_t>(kSecondBlock + 34));
    Press("Up");
    EXPECT_TRUE(Run(BatteryThresholdScreen));
    char checksumWrite[16];
    std::snprintf(checksumWrite, sizeof checksumWrite, "Y %04X", kSecondBlock + c.length);
    ASSERT_EQ(HeardWrites().size(), 2u) << c.length;
    EXPECT_EQ(HeardWrites()[1].substr(0, 6), checksumWrite) << c.length;
    EXPECT_TRUE(ChecksumHolds(kSecondBlock, c.length)) << c.length;
    if (c.length != 34) {
      EXPECT_EQ(Radio().Peek(static_cast<uint16_t>(kSecondBlock + 34)), beyond) << "nothing past the block";
    }
  }
}

TEST_F(BatteryTest, UnreadBlockRefusesEveryStepUntilItIsRead) {
  // Request 7 is the read at 0xB6A0 in the opening sequence. Failing it for every attempt of one
  // exchange leaves the block unread, while later requests work; both steps still count, 157 to
  // 159.
  FailRequest(7, kExchangeAttempts, FaultKind::NoReply);  // the block's first chunk
  Press("Up Up");
  EXPECT_TRUE(Run(BatteryThresholdScreen));
  // The first Up reads the block afresh, so that the second one can go ahead.
  EXPECT_EQ(Threshold(0x16), 159);
  EXPECT_TRUE(ChecksumHolds(kSecondBlock, kLength));

  ResetProgramState();
  UseRadio(std::make_shared<SimRadio>(RadioModel::Vx27));
  // With 0 as the count the failure never ends, so reading again at each key fails too and no step
  // may write.
  FailRequest(7, 0, FaultKind::NoReply);
  Press("Up Down");
  EXPECT_TRUE(Run(BatteryThresholdScreen));
  EXPECT_TRUE(HeardWrites().empty());
  EXPECT_EQ(StatusText(), "Radio Not Read: Nothing Written.| $2 - No Acknowledge");
  EXPECT_TRUE(ChecksumHolds(kSecondBlock, kLength));
}

// The block as read must be archived before the first write, so a missing archive folder stops the
// step with the radio still at 157.
TEST_F(BatteryTest, NothingIsWrittenWhenTheBlockCannotBeArchived) {
  gConfig.PathName1 = "/nonexistent/archive";
  Press("Up");
  EXPECT_TRUE(Run(BatteryThresholdScreen));
  EXPECT_TRUE(HeardWrites().empty());
  EXPECT_EQ(StatusText(), "Archive NOT Updated.| /nonexistent/archive Does Not Exist.");
  EXPECT_EQ(Threshold(0x16), 157);
}

TEST_F(BatteryTest, LostWriteIsMadeGoodBeforeTheNextChecksum) {
  const int identified = Radio().RequestsStarted();
  EXPECT_TRUE(Run(BatteryThresholdScreen));
  // The opening's length is measured by a run without keys, so the fault below can be placed
  // relative to it.
  const int opening = Radio().RequestsStarted() - identified;
  ResetProgramState();
  UseRadio(std::make_shared<SimRadio>(RadioModel::Vx27));
  // Up: the archive's checksum read, then the threshold write, lost.
  FailRequest(opening + 2, kExchangeAttempts, FaultKind::NoReply);
  Press("Up Tab Up");
  EXPECT_TRUE(Run(BatteryThresholdScreen));
  Strings writes;
  for (const std::string& w : HeardWrites()) {
    if (!w.ends_with(" lost")) writes.push_back(w.substr(0, 6));
  }
  // The lost threshold write is not followed by a checksum write. One checksum at the end covers
  // both changed bytes.
  EXPECT_EQ(writes, (Strings{"Y B6B6", "Y B6B7", "Y B6C2"})) << "the lost one first, then the new one, then the checksum";
  EXPECT_EQ(Threshold(0x16), 158);
  EXPECT_EQ(Threshold(0x17), 151);
  EXPECT_TRUE(ChecksumHolds(kSecondBlock, kLength));
}

// A step that does not reach the radio shows what the radio holds, or says
// plainly that the value shown may not be there.
TEST_F(BatteryTest, AFailedStepShowsWhatTheRadioHolds) {
  const int identified = Radio().RequestsStarted();
  EXPECT_TRUE(Run(BatteryThresholdScreen));
  const int opening = Radio().RequestsStarted() - identified;
  const struct {
    const char* what;
    int failFrom, times;  // requests after the opening; times 0: all that follow
    const char* archivePath;
    const char* shown;
    const char* status;
  } cases[] = {
      {"radio switched off", 1, 0, "", "157( 8.6 V)", "Radio Not Responding:| Nothing Written To Radio."},
      {"archive not written", 0, 0, "/nonexistent/archive", "157( 8.6 V)",
       "Archive NOT Updated.| /nonexistent/archive Does Not Exist."},
      {"write unanswered", 2, kExchangeAttempts, "", "158( 8.6 V)", "Value Shown May NOT Be In Radio:| $2 - No Acknowledge"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetProgramState();
    UseRadio(std::make_shared<SimRadio>(RadioModel::Vx27));
    // Set on every pass, so the bad path of the second case does not carry over to the third.
    gConfig.PathName1 = c.archivePath;
    if (c.failFrom > 0) FailRequest(opening + c.failFrom, c.times, FaultKind::NoReply);
    Press("Up");
    EXPECT_TRUE(Run(BatteryThresholdScreen));
    EXPECT_EQ(Shown()[0], c.shown);
    EXPECT_EQ(StatusText(), c.status);
  }
}

// A write the radio carried out but whose answer was lost leaves the block
// not matching its checksum; leaving the screen makes it good, or says so.
class SettleTest : public BatteryTest {
 protected:
  // The block read, then threshold 0x16 changed in the radio by a write
  // whose answer never came.
  void LoseTheAnswerOfAWrite() {
    OpenLinkStopFirst();
    ASSERT_TRUE(LocateSecondBlock(block_));
    ASSERT_TRUE(ReadAlignmentBlock(block_, gAlignment.AlignmentBlock));
    // The program's copy and the radio both hold 158, and only the Unsure flag records the doubt.
    // The radio's checksum is deliberately not recomputed and still belongs to 157.
    gAlignment.AlignmentBlock[0x16] = 158;
    Radio().Poke(kSecondBlock + 0x16, 158);
    block_.Unsure[0x16] = true;
  }
  RadioBlock block_;
};

TEST_F(SettleTest, LeavingWritesTheUnsureByteAndTheChecksum) {
  LoseTheAnswerOfAWrite();
  ASSERT_FALSE(ChecksumHolds(kSecondBlock, kLength));
  EXPECT_TRUE(SettleAlignmentBlock(block_, gAlignment.AlignmentBlock));
  EXPECT_EQ(Threshold(0x16), 158);
  EXPECT_TRUE(ChecksumHolds(kSecondBlock, kLength));
  // The first call has cleared what was pending, so a second one must send no request at all.
  const size_t before = Heard().size();
  EXPECT_TRUE(SettleAlignmentBlock(block_, gAlignment.AlignmentBlock));
  EXPECT_EQ(Heard().size(), before) << "nothing pending, nothing sent";
}

TEST_F(SettleTest, LeavingTellsWhenTheRadioDoesNotAnswer) {
  LoseTheAnswerOfAWrite();
  FailRequest(1, 0, FaultKind::NoReply);
  // The warning waits for F2 once the tries are over.
  EXPECT_TRUE(RunUntilScriptEnds([&] { SettleAlignmentBlock(block_, gAlignment.AlignmentBlock); }));
  EXPECT_NE(GridDump().find("Alignment NOT Completed In Radio:"), std::string::npos);
  // No write got through, so the mismatch remains and the warning is the only sign of it.
  EXPECT_FALSE(ChecksumHolds(kSecondBlock, kLength));
}

}  // namespace
