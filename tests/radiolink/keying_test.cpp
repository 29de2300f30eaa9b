/*
 * Keys and de-keys the transmitter of a simulated radio and checks what reaches the bus, the
 * screen and the transmit time-out. A test calls the link code directly, then compares the log of
 * requests, the simulated radio's memory, the work region and the global keyboard, readout and
 * link records. PointerTest builds on KeyingTest by reading the radio's pointers first, since the
 * modulation and test channel calls refuse to write without them. Injected faults show which
 * effects may still happen after a failed exchange.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/model_info.h"
#include "radio_scenario.h"
#include "radiolink/keying.h"
#include "radiolink/radio_link_state.h"
#include "radiolink/radio_pointers.h"
#include "radiolink/radio_readout.h"
#include "screen/color_scheme.h"
#include "screen/keyboard.h"
#include "screen/text_screen.h"
#include "sim/codeplug.h"
#include "ui/status_prompt.h"

namespace {

using Strings = std::vector<std::string>;

class KeyingTest : public RadioScenarioTest {
 protected:
  // The order matters: the clear works on the selected region, so the whole screen is selected for
  // it, and WorkRegion is selected last because the code under test writes there. Some tests
  // expect 45 blanks on the transmitter line, so it has to start out empty.
  void SetUp() override {
    RadioScenarioTest::SetUp();
    SelectRegion(WholeScreenRegion);
    SetColorsNormal();
    ClearRegion();
    SelectRegion(WorkRegion);
  }
  // The line is 45 columns wide from column 20: 17 for the state, padded so that ON and OFF take
  // the same room, then 28 for the frequency. Column 37 is therefore the first one of the
  // frequency part.
  std::string TransmitterLine() { return WorkText(20, 14, 45); }
  // Bit 7 is the blink, the next bits the background and the low four the foreground. Background 1
  // gives 0x80 | 0x10 | 0x0F = 0x9F.
  uint8_t BlinkingWhite() const { return static_cast<uint8_t>(0x80 | gColors.BackgroundColor << 4 | 0x0F); }
  uint8_t Normal() const { return static_cast<uint8_t>(gColors.BackgroundColor << 4 | gColors.NormalColor); }
};

TEST_F(KeyingTest, KeyingOnTheRadiosChannelShowsTheBlinkingLineAndStartsTheTimeOut) {
  const uint64_t start = World().ElapsedMs();
  KeyTransmitter(Transmitter::On, FrequencyFrom::Radio, 0);
  EXPECT_TRUE(Radio().Keyed());
  // The frequency is read before the key command goes out: the base word, then the word of channel
  // 0, each fetched as two single-byte reads.
  EXPECT_EQ(Heard(), (Strings{"y B669/2", "y B66A/2", "y B653/2", "y B654/2", "L01"}));
  EXPECT_EQ(TransmitterLine(), "TRANSMITTER ON   Test Frequency 435.2000 MHz ");
  EXPECT_EQ(WorkAttr(20, 14), BlinkingWhite());
  EXPECT_EQ(WorkAttr(36, 14), BlinkingWhite());
  EXPECT_EQ(WorkAttr(37, 14), Normal());
  EXPECT_TRUE(gKeyboard.TxTimerRunning);
  EXPECT_EQ(gKeyboard.TxTimeLeft, 18000);
  EXPECT_GE(World().ElapsedMs() - start, 2000u) << "two seconds for the transmitter to settle";
}

TEST_F(KeyingTest, RadioFrequencyIsCutToTenKilohertzWithHalvesUpward) {
  struct Case {
    uint16_t base, word;
    double mhz;
  };
  // The cases fit base * 0.025 + word * 0.005 MHz: 16120 gives 403.0 and 6440 gives 32.2, together
  // 435.2. One step more is 435.205, which goes up to 435.21, and 5440 with 3799 is 154.995, which
  // goes up to 155.0.
  for (const Case c : {Case{16120, 6440, 435.2}, Case{16120, 6441, 435.21}, Case{16120, 6442, 435.21},
                       Case{16120, 6443, 435.22}, Case{5440, 3800, 155.0}, Case{5440, 3799, 155.0},
                       Case{0, 0, 0.0}, Case{0, 1, 0.01}}) {
    WriteWord(Radio().Memory(), kBaseWordAddress, c.base);
    // A channel word takes two bytes, so channel 3 lies six bytes past the start of the table.
    WriteWord(Radio().Memory(), kChannelWordsAddress + 2 * 3, c.word);
    // The doubles are compared exactly, so the rounding has to end on the same value as the
    // two-decimal literal.
    EXPECT_EQ(TestFrequency(3, FrequencyFrom::Radio), c.mhz) << c.base << " " << c.word;
  }
}

TEST_F(KeyingTest, ModelDefaultsComeFromTheBandTable) {
  struct Case {
    int band;
    double mhz;
  };
  // Several bands may share a default, as 5 and 17 do. A band without one gives 0.0, which
  // KeyTransmitter takes as a reason not to key.
  for (const Case c : {Case{2, 147.25}, Case{5, 453.15}, Case{17, 453.15}, Case{20, 352.25}, Case{9, 0.0},
                       Case{0, 0.0}}) {
    gModel.ModelInfo.BandCode = static_cast<uint8_t>(c.band);
    EXPECT_EQ(TestFrequency(0, FrequencyFrom::ModelDefault), c.mhz) << c.band;
  }
  EXPECT_TRUE(Heard().empty()) << "model defaults need no radio";
}

TEST_F(KeyingTest, KeyingOnAModelDefaultShowsIt) {
  gModel.ModelInfo.BandCode = 17;
  KeyTransmitter(Transmitter::On, FrequencyFrom::ModelDefault, 0);
  EXPECT_EQ(Heard(), (Strings{"L01"}));
  EXPECT_EQ(TransmitterLine(), "TRANSMITTER ON   Test Frequency 453.1500 MHz ");
}

TEST_F(KeyingTest, BandWithoutADefaultIsNotKeyed) {
  gModel.ModelInfo.BandCode = 9;
  KeyTransmitter(Transmitter::On, FrequencyFrom::ModelDefault, 0);
  EXPECT_TRUE(Heard().empty());
  EXPECT_FALSE(Radio().Keyed());
  EXPECT_FALSE(gKeyboard.TxTimerRunning);
  EXPECT_EQ(StatusText(), "No Test Frequency For This Model.| Transmitter NOT Keyed.");
  EXPECT_EQ(Beeps(), 1);
  EXPECT_EQ(TransmitterLine(), std::string(45, ' '));

  // De-keying never depends on a frequency.
  gKeyboard.TxTimerRunning = true;
  // The refused keying never started the timer, so it was set running by hand to let the de-keying
  // be seen stopping it.
  KeyTransmitter(Transmitter::Off, FrequencyFrom::ModelDefault, 0);
  EXPECT_EQ(Heard(), (Strings{"L81"}));
  EXPECT_FALSE(gKeyboard.TxTimerRunning);
  EXPECT_EQ(WorkText(20, 14, 17), "TRANSMITTER OFF  ");
}

TEST_F(KeyingTest, DekeyingShowsTheOffLineAndStopsTheTimeOut) {
  KeyTransmitter(Transmitter::On, FrequencyFrom::Radio, 0);
  // Drops the requests of the keying, so that the list below holds those of the de-keying alone.
  // It reads the frequency again because the OFF line shows it too.
  ForgetRequests();
  KeyTransmitter(Transmitter::Off, FrequencyFrom::Radio, 0);
  EXPECT_FALSE(Radio().Keyed());
  EXPECT_EQ(Heard(), (Strings{"y B669/2", "y B66A/2", "y B653/2", "y B654/2", "L81"}));
  EXPECT_EQ(TransmitterLine(), "TRANSMITTER OFF  Test Frequency 435.2000 MHz ");
  EXPECT_EQ(WorkAttr(37, 14), Normal());
  EXPECT_FALSE(gKeyboard.TxTimerRunning);
}

TEST_F(KeyingTest, FailedKeyCommandLeavesScreenAndTimeOutAlone) {
  // Both timer states are tried so that a wrong start and a wrong stop would each show. The 500
  // differs from the 18000 of a fresh start, so a reload would show as well.
  for (const bool running : {false, true}) {
    gKeyboard.TxTimerRunning = running;
    gKeyboard.TxTimeLeft = 500;
    FailFromNextRequest(FaultKind::Nak);
    KeyTransmitter(Transmitter::On, FrequencyFrom::Radio, 0);
    EXPECT_EQ(TransmitterLine(), std::string(45, ' '));
    EXPECT_EQ(gKeyboard.TxTimerRunning, running);
    EXPECT_EQ(gKeyboard.TxTimeLeft, 500);
    EXPECT_FALSE(Radio().Keyed());
    EXPECT_EQ(StatusText(), "Serial Bus Error:| $8 - Negative Acknowledge");
    Radio().Faults().Clear();
  }
}

// The opposite rule to a failed keying: the time-out stops although the command failed, while the
// screen goes on showing the ON line because the radio did not confirm the change.
TEST_F(KeyingTest, FailedDekeyStillStopsTheTimeOut) {
  KeyTransmitter(Transmitter::On, FrequencyFrom::Radio, 0);
  const std::string keyedLine = TransmitterLine();
  FailFromNextRequest(FaultKind::NoReply);
  KeyTransmitter(Transmitter::Off, FrequencyFrom::Radio, 0);
  EXPECT_FALSE(gKeyboard.TxTimerRunning);
  EXPECT_EQ(TransmitterLine(), keyedLine);
}

// DekeyTransmitter sends the command and waits for the transmitter to settle, nothing more. A
// caller that wants the time-out stopped or the line redrawn must do it itself or use
// KeyTransmitter.
TEST_F(KeyingTest, DekeyCommandAloneTouchesNeitherScreenNorTimeOut) {
  KeyTransmitter(Transmitter::On, FrequencyFrom::Radio, 0);
  const std::string grid = GridDump();
  ForgetRequests();
  const uint64_t start = World().ElapsedMs();
  DekeyTransmitter();
  EXPECT_EQ(Heard(), (Strings{"L81"}));
  EXPECT_FALSE(Radio().Keyed());
  EXPECT_TRUE(gKeyboard.TxTimerRunning);
  EXPECT_GE(World().ElapsedMs() - start, 2000u);
  EXPECT_EQ(GridDump(), grid);
}

TEST_F(KeyingTest, NotWhileKeyedRefusesForTwoSeconds) {
  EXPECT_TRUE(NotWhileKeyed(false));
  EXPECT_EQ(Beeps(), 0);
  const uint64_t start = World().ElapsedMs();
  EXPECT_FALSE(NotWhileKeyed(true));
  EXPECT_EQ(Beeps(), 1);
  // Exactly 2000, where the keying tests allow more, because no bus traffic adds to the wait.
  EXPECT_EQ(World().ElapsedMs() - start, 2000u);
  EXPECT_EQ(gMessageLines.StatusLine1, "Function Not Available While Keyed.");
  EXPECT_EQ(StatusText(), "|") << "cleared again after the two seconds";
}

class PointerTest : public KeyingTest {
 protected:
  void SetUp() override {
    KeyingTest::SetUp();
    // A fatal failure here keeps the test body from running, so no test works with pointers that
    // were not read.
    ASSERT_TRUE(ReadRadioPointers());
    ForgetRequests();
  }
  // A reference straight into the simulated memory: setting the byte through it leaves no request
  // in the log.
  uint8_t& FlagByte() { return Radio().Memory()[kModulationControl + 8]; }
};

TEST_F(PointerTest, PointersComeFromTheControlBlock) {
  // SetUp has already read the pointers, so they are wiped first; otherwise its values could
  // satisfy the checks below.
  ResetRadioReadoutState();
  EXPECT_TRUE(ReadRadioPointers());
  EXPECT_TRUE(gRadioReadout.PointersValid);
  EXPECT_EQ(gRadioReadout.Pointers.ControlBlock, kControlBlock);
  EXPECT_EQ(gRadioReadout.Pointers.ChannelPointerSlot, kChannelPointerSlot);
  EXPECT_EQ(gRadioReadout.Pointers.ScratchChannel, kScratchChannel);
  EXPECT_EQ(gRadioReadout.Pointers.AuxPointer, 0xB700);
  EXPECT_EQ(Heard(), (Strings{"y FF95/2", "y FF96/2", "y F000/2", "y F001/2", "y F01B/2", "y F01C/2", "y B68B/2",
                              "y B68C/2"}));
}

TEST_F(PointerTest, FailedPointerReadStopsAndLeavesThemInvalid) {
  FailFromNextRequest(FaultKind::Nak);
  EXPECT_FALSE(ReadRadioPointers());
  EXPECT_FALSE(gRadioReadout.PointersValid);
  // With the fault gone the bus works again, so the two refusals below come from the invalid
  // pointers and not from a failing exchange.
  Radio().Faults().Clear();
  ForgetRequests();
  EXPECT_FALSE(SetModulationFlag(0));
  EXPECT_FALSE(SetTestChannel(0, 0));
  EXPECT_TRUE(HeardWrites().empty()) << "nothing is written through pointers that were not read";
}

TEST_F(PointerTest, ModulationFlagModes) {
  struct Case {
    int mode;
    uint8_t before, after;
  };
  // Mode 0 clears bit 7 and keeps the rest (0x85 to 0x05), mode 2 sets it and keeps the rest (0x05
  // to 0x85), and modes 1 and 7 give a plain 0x80 whatever was there. The byte is read first in
  // each case, and written even when it does not change.
  for (const Case c : {Case{0, 0x85, 0x05}, Case{0, 0x05, 0x05}, Case{2, 0x05, 0x85}, Case{1, 0x05, 0x80},
                       Case{1, 0xFF, 0x80}, Case{7, 0x00, 0x80}}) {
    FlagByte() = c.before;
    ForgetRequests();
    EXPECT_TRUE(SetModulationFlag(c.mode));
    EXPECT_EQ(FlagByte(), c.after) << c.mode;
    char write[16];
    std::snprintf(write, sizeof write, "Y F088=%02X", c.after);
    EXPECT_EQ(Heard(), (Strings{"y F01D/2", "y F01E/2", "y F088/2", write})) << c.mode;
  }
}

TEST_F(PointerTest, ModulationFlagIsNotWrittenFromAFailedRead) {
  FlagByte() = 0x85;
  FailFromNextRequest(FaultKind::Nak);  // the pointer word
  EXPECT_FALSE(SetModulationFlag(0));
  Radio().Faults().Clear();
  // The flag byte itself: its read is the third request.
  Fault f;
  f.kind = FaultKind::Nak;
  // Requests one and two fetch the pointer word at F01D and F01E, and the third reads F088.
  f.request = Radio().RequestsStarted() + 3;
  // Zero keeps the fault in force through the repeated attempts; a single NAK would be made good
  // by the next one.
  f.times = 0;
  Radio().Faults().Add(f);
  EXPECT_FALSE(SetModulationFlag(0));
  EXPECT_TRUE(HeardWrites().empty());
  EXPECT_EQ(FlagByte(), 0x85);
}

TEST_F(PointerTest, TestChannelFillsTheScratchRecordThenPointsTheRadioAtIt) {
  gRadioLink.RxTestActive = false;
  EXPECT_TRUE(SetTestChannel(0, 0));
  EXPECT_TRUE(gRadioLink.RxTestActive);
  EXPECT_EQ(gRadioReadout.BandNibbles, (std::array<uint16_t, 2>{0x0C, 0x0C}));
  // Channel 0 of the VX27 is 6440 = 0x1928.
  EXPECT_EQ(Heard(), (Strings{"y B667/2", "y B653/2", "y B654/2", "X F060=19", "X F061=28", "X F062=19", "X F063=28",
                              "X F066=00", "X F040=F0", "X F041=60"}));
  // The slot is written last, after the record is complete, so the radio is not sent to a
  // half-filled record.
  EXPECT_EQ(Radio().PeekWord(kChannelPointerSlot), kScratchChannel);
  EXPECT_EQ(Radio().PeekWord(kScratchChannel + 2), 6440);

  // The call above set the flag, so it is lowered again to show that kind 3 leaves it alone. The
  // record is filled for that kind too.
  gRadioLink.RxTestActive = false;
  SetTestChannel(3, 1);
  EXPECT_FALSE(gRadioLink.RxTestActive) << "only kinds 0, 1 and 2 are receive tests";
  EXPECT_EQ(Radio().PeekWord(kScratchChannel), 40);
}

TEST_F(PointerTest, TestChannelStopsAtTheFirstFailedWrite) {
  // The third scratch write is lost: the radio must not be pointed at the record.
  Fault f;
  f.kind = FaultKind::Nak;
  // Three reads (B667, B653, B654) come first, then F060 and F061, so the sixth request is the
  // write to F062.
  f.request = Radio().RequestsStarted() + 6;
  f.times = 0;
  Radio().Faults().Add(f);
  EXPECT_FALSE(SetTestChannel(0, 0));
  EXPECT_EQ(Radio().PeekWord(kChannelPointerSlot), kHomeChannelRecord);
  for (const std::string& w : HeardWrites()) EXPECT_EQ(w.find("F040"), std::string::npos) << w;
}

}  // namespace
