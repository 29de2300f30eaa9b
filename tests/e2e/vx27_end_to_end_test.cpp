// The real vx27 against radiosim in tmux: start-up to the main menu, and the
// transmitter keyed on the low-port screen when the program is told to end
// (kill -TERM) or loses its window (the tmux session killed). Either way the
// radio is de-keyed and reset before the program ends.
#include <csignal>
#include <cstdio>
#include <string>

#include "end_to_end.h"
#include "sim/codeplug.h"

namespace {

class Vx27EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!EndToEnd::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_TRUE(e_.StartRadio()) << e_.RadioLog();
    ASSERT_TRUE(e_.StartProgram());
  }

  // A first start opens the computer setup; F10 leaves it, any key the sign-on.
  void ToMainMenu() {
    ASSERT_TRUE(e_.WaitForText("CONFIGURE COMPUTER")) << e_.Screen();
    e_.Keys({"F10"});
    ASSERT_TRUE(e_.WaitForText("Press Any Key To Continue")) << e_.Screen();
    e_.Keys({"Space"});
    ASSERT_TRUE(e_.WaitForText("MAIN MENU")) << e_.Screen();
  }
  // Service, alignment, low port, then F6: the radio transmits.
  void KeyedOnTheLowPortScreen() {
    ToMainMenu();
    e_.Keys({"F2"});
    ASSERT_TRUE(e_.WaitForText("SERVICE MENU")) << e_.Screen();
    e_.Keys({"F2"});
    ASSERT_TRUE(e_.WaitForText("ALIGNMENT MENU")) << e_.Screen();
    e_.Keys({"F4"});
    ASSERT_TRUE(e_.WaitForText("TRANSMITTER OFF")) << e_.Screen();
    // Keys typed while the screen still sets the radio up are dropped (the
    // type-ahead is emptied before each wait): F6 again until it is taken.
    bool keyed = false;
    for (int i = 0; i < 5 && !keyed; ++i) {
      e_.Keys({"F6"});
      keyed = e_.WaitForText("TRANSMITTER ON", 3000);
    }
    ASSERT_TRUE(keyed) << e_.Screen();
    ASSERT_TRUE(e_.WaitForLog("radiosim: transmitter on")) << e_.RadioLog();
  }
  // The radio's log after radiosim stopped: the last keying is a de-key,
  // a reset follows it, and the radio was left de-keyed at 1200.
  void ExpectRadioLeftSafe() {
    ASSERT_TRUE(e_.StopRadio());
    const std::string log = e_.RadioLog();
    EXPECT_EQ(EndToEnd::LastOf(log, {"radiosim: transmitter on", "radiosim: transmitter off"}),
              "radiosim: transmitter off")
        << log;
    EXPECT_EQ(EndToEnd::LastOf(log, {"radiosim: transmitter o", "radiosim: reset"}),
              "radiosim: reset, back to 1200 bits per second")
        << "no reset after the de-key\n" << log;
    EXPECT_NE(log.find("radio left with the transmitter off, 1200 bits per second, running"), std::string::npos)
        << log;
    // The record has the keying closed, with its length.
    const std::string history = e_.History(FactorySerial(RadioModel::Vx27));
    EXPECT_NE(history.find(" keyed on, off "), std::string::npos) << history;
    EXPECT_EQ(history.find("off not recorded"), std::string::npos) << history;
  }

  EndToEnd e_;
};

TEST_F(Vx27EndToEnd, StartsUpToTheMainMenu) {
  ToMainMenu();
  EXPECT_TRUE(e_.WaitForText("F4  - VIEW Radio Information")) << e_.Screen();
  e_.Keys({"F10"});
  ASSERT_TRUE(e_.WaitForText("F2")) << e_.Screen();
}

TEST_F(Vx27EndToEnd, KeyedThenKillTermDekeysAndResetsTheRadio) {
  KeyedOnTheLowPortScreen();
  e_.Mark();
  e_.Signal(SIGTERM);
  double ms = 0;
  ASSERT_TRUE(e_.WaitForProgramEnd(&ms)) << e_.Screen();
  std::printf("[ figures ] keyed, SIGTERM to the program ended: %.0f ms\n", ms);
  EXPECT_EQ(e_.ProgramStatus(), std::to_string(128 + SIGTERM)) << "not ended as SIGTERM asks";
  ExpectRadioLeftSafe();
}

// SIGKILL gives the program no chance at all: the guardian it forked at
// start-up finds it gone and de-keys and resets the radio.
TEST_F(Vx27EndToEnd, KeyedThenKillKillTheGuardianDekeysAndResetsTheRadio) {
  KeyedOnTheLowPortScreen();
  e_.Mark();
  e_.Signal(SIGKILL);
  ASSERT_TRUE(e_.WaitForLastOfLog({"radiosim: transmitter o", "radiosim: reset"},
                                   "radiosim: reset, back to 1200 bits per second"))
      << e_.RadioLog();
  const double ms = e_.MsSinceMark();
  ASSERT_TRUE(e_.WaitForProgramEnd());
  std::printf("[ figures ] keyed, SIGKILL to the radio de-keyed and reset by the guardian: %.0f ms\n", ms);
  EXPECT_LT(ms, 1000.0);
  EXPECT_EQ(e_.ProgramStatus(), std::to_string(128 + SIGKILL));
  ExpectRadioLeftSafe();
}

TEST_F(Vx27EndToEnd, KeyedThenTheWindowClosedDekeysAndResetsTheRadio) {
  KeyedOnTheLowPortScreen();
  e_.Mark();
  e_.KillSession();
  double ms = 0;
  ASSERT_TRUE(e_.WaitForProgramEnd(&ms));
  std::printf("[ figures ] keyed, tmux session killed to the program ended: %.0f ms\n", ms);
  ExpectRadioLeftSafe();
}

}  // namespace
