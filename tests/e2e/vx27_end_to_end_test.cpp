// The real vx27 against radiosim in tmux: start-up to the main menu, and the
// transmitter keyed on the low-port screen when the program is told to end
// (kill -TERM) or loses its window (the tmux session killed). Either way the
// radio is de-keyed and reset before the program ends.
#include <csignal>
#include <cstdio>
#include <string>

#include "end_to_end.h"

namespace {

class Vx27EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!EndToEnd::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_TRUE(e_.StartRadio()) << e_.RadioLog();
    ASSERT_TRUE(e_.StartProgram());
  }

  void ToMainMenu() { ASSERT_TRUE(e_.ToMainMenu()) << e_.Screen(); }
  void KeyedOnTheLowPortScreen() { ASSERT_TRUE(e_.KeyedOnTheLowPortScreen()) << e_.Screen() << e_.RadioLog(); }
  void ExpectRadioLeftSafe() { e_.ExpectRadioLeftSafe(); }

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
