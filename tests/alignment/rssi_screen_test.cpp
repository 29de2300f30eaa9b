/*
 * Runs the RSSI screen on the simulated radio and checks how a signal reading becomes the stored
 * setting. The opening reads the block at 0xB6A0, tunes the receive test frequency through the
 * scratch channel and shows the radio's reading. Up takes a fresh reading and stores it plus one,
 * followed by the checksum, while Down and typed numbers store nothing. The fault cases name
 * requests by their place after identification, so their numbers depend on the order listed in the
 * opening test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alignment/alignment_screens.h"
#include "alignment_fixture.h"
#include "radiolink/bus_packet.h"
#include "alignment/alignment_block.h"
#include "radiolink/radio_link_state.h"

namespace {

using Strings = std::vector<std::string>;

constexpr uint16_t kSecondBlock = 0xB6A0;
// The checksum follows these 34 bytes, at 0xB6A0 + 0x22 = 0xB6C2.
constexpr int kLength = 34;
constexpr uint16_t kSetting = kSecondBlock + 0x1B;
constexpr uint16_t kReading = kSignalStrength + 2;

class RssiTest : public AlignmentTest {
 protected:
  void SetUp() override {
    AlignmentTest::SetUp();
    Identify();
  }
  std::string Shown() { return WorkText(41, 9, 3); }
};

TEST_F(RssiTest, OpeningShowsTheReadingAndTunesTheReceiveTestFrequency) {
  EXPECT_TRUE(Run(RssiScreen));
  EXPECT_EQ(WorkText(30, 2, 15), "RSSI ADJUSTMENT");
  EXPECT_EQ(WorkText(30, 3, 15), std::string(15, static_cast<char>(196)));
  EXPECT_EQ(WorkText(30, 9, 7), "Value =");
  char reading[8];
  std::snprintf(reading, sizeof reading, "%3d", Radio().Peek(kReading));
  EXPECT_EQ(Shown(), reading) << "the radio's reading at the opening";
  EXPECT_EQ(WorkText(25, 14, 25), "Test Frequency  435.1 MHz");
  EXPECT_NE(GridDump().find(":RSSI ADJ"), std::string::npos);
  // 435.1 MHz is 6420 = 0x1914 steps of 5 kHz above the base of 403.0 MHz.
  EXPECT_EQ(Heard(), (Strings{"!", ".33", ".30", "y FF95/2", "y FF96/2", "y F021/2", "y F022/2", "y F0A2/2",
                              "y B691/2", "y B692/2", "y B60D/2", "y B6A0/17", "y B6B0/17", "y B6C0/3", "y B6C2/2", "y B669/2",
                              "y B66A/2", "y B667/2", "y B600/11", "X F060=19", "X F061=14", "X F062=19", "X F063=14",
                              "X F066=00", "X F040=F0", "X F041=60"}));
  EXPECT_FALSE(gRadioLink.RxTestActive) << "unlike the low-port test channel";
  EXPECT_EQ(Radio().PeekWord(kChannelPointerSlot), kScratchChannel);
}

TEST_F(RssiTest, ChannelWordFollowsBandAndBase) {
  struct Case {
    uint8_t band;
    uint16_t base;
    const char* line;
    uint16_t word;  // 5 kHz steps above the base
  };
  // The base word counts 25 kHz units and the channel word 5 kHz steps. 16120 is 403.0 MHz, and
  // 6420 steps add 32.1 to reach 435.1. 5000 is 125.0 MHz and needs 5020 steps to 150.1; 5440 is
  // 136.0 MHz and needs 2820.
  for (const Case c : {Case{0xCC, 16120, "Test Frequency  435.1 MHz", 6420},
                       Case{0x22, 5000, "Test Frequency  150.1 MHz", 5020},
                       Case{0x00, 5440, "Test Frequency  150.1 MHz", 2820}}) {
    ResetProgramState();
    UseRadio(std::make_shared<SimRadio>(RadioModel::Vx27));
    Identify();
    Radio().Poke(kBandLimitAddress, c.band);
    WriteWord(Radio().Memory(), kBaseWordAddress, c.base);
    FixChecksums(Radio().Memory());
    EXPECT_TRUE(Run(RssiScreen));
    EXPECT_EQ(WorkText(25, 14, 25), c.line);
    EXPECT_EQ(Radio().PeekWord(kScratchChannel), c.word) << c.base;
    EXPECT_EQ(Radio().PeekWord(kScratchChannel + 2), c.word) << c.base;
  }
}

TEST_F(RssiTest, UpStoresTheRadiosCurrentReadingPlusOne) {
  Press("Up Up F10");
  EXPECT_FALSE(Run(RssiScreen));
  const uint8_t lastReading = Radio().Peek(kReading);
  EXPECT_EQ(Radio().Peek(kSetting), lastReading + 1) << "the fresh reading plus one, not the shown value plus one";
  EXPECT_TRUE(ChecksumHolds(kSecondBlock, kLength));
  Strings writes;
  for (const std::string& w : HeardWrites()) {
    // The data is cut off because it depends on the reading; the addresses alone show that each Up
    // writes the setting and then its checksum.
    if (w[0] == 'Y') writes.push_back(w.substr(0, 6));
  }
  EXPECT_EQ(writes, (Strings{"Y B6BB", "Y B6C2", "Y B6BB", "Y B6C2"}));
}

TEST_F(RssiTest, DownAndTypedNumbersChangeNothing) {
  Press("Down text:200 Enter");
  const int beeps = Beeps();
  EXPECT_TRUE(Run(RssiScreen));
  EXPECT_EQ(Beeps(), beeps + 1) << "Down beeps; the typed number is simply not taken";
  char reading[8];
  std::snprintf(reading, sizeof reading, "%3d", gAlignment.AlignmentBlock[0x1B]);
  EXPECT_EQ(Shown(), reading);
  Strings memoryWrites;
  for (const std::string& w : HeardWrites()) {
    // The opening's tuning writes start with X and are expected, so only the Y writes count here.
    if (w[0] == 'Y') memoryWrites.push_back(w);
  }
  EXPECT_TRUE(memoryWrites.empty());
  EXPECT_EQ(Radio().Peek(kSetting), 120);
}

TEST_F(RssiTest, UnreadBlockIsNeverWritten) {
  FailRequest(4, 0, FaultKind::NoReply);
  Press("Up");
  EXPECT_TRUE(Run(RssiScreen));
  EXPECT_TRUE(HeardWrites().empty()) << "neither the tuning nor the setting";
  EXPECT_EQ(StatusText(), "Radio Not Read: Nothing Written.| $2 - No Acknowledge");
  EXPECT_EQ(Radio().Peek(kSetting), 120);
}

TEST_F(RssiTest, UpAfterAFailedOpeningOpensAgainFirst) {
  // Losing all attempts of this one request fails the opening before anything is tuned. Requests
  // after it are answered again, so Up can repeat the opening.
  FailRequest(9, kExchangeAttempts, FaultKind::NoReply);  // the block pointer's first byte
  Press("Up");
  EXPECT_TRUE(Run(RssiScreen));
  EXPECT_EQ(Radio().PeekWord(kChannelPointerSlot), kScratchChannel) << "tuned before the reading is taken";
  EXPECT_EQ(Radio().Peek(kSetting), Radio().Peek(kReading) + 1);
  EXPECT_TRUE(ChecksumHolds(kSecondBlock, kLength));
}

TEST_F(RssiTest, FailedFreshReadingIsNotStored) {
  // Counts the opening's requests in a trial run, so that on the fresh radio the fault hits the
  // first request after it, the reading taken for Up.
  const int identified = Radio().RequestsStarted();
  EXPECT_TRUE(Run(RssiScreen));
  const int opening = Radio().RequestsStarted() - identified;
  ResetProgramState();
  UseRadio(std::make_shared<SimRadio>(RadioModel::Vx27));
  Identify();
  FailRequest(opening + 1, kExchangeAttempts, FaultKind::NoReply);
  Press("Up");
  EXPECT_TRUE(Run(RssiScreen));
  for (const std::string& w : HeardWrites()) EXPECT_NE(w[0], 'Y') << w;
  EXPECT_EQ(Radio().Peek(kSetting), 120);
}

}  // namespace
