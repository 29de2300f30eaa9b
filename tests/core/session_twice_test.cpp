// One whole technician's session, run twice in one process against a fresh
// radio and a fresh directory each time: every screen the program waited on
// and every request the radio heard must be the same both times. A piece of
// program-wide state that no reset puts back shows here as the first screen
// or request that differs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/program.h"
#include "help/help_topics.h"
#include "help/help_viewer_fixture.h"
#include "radio_scenario.h"

namespace {

// Each step's keys are typed when the program waits with nothing left to
// read; the screen it waits on is kept first.
constexpr const char* kSession[] = {
    "F10",                              // the first start's setup: keep what it offers
    "Space",                            // the sign-on
    "F1", "PgDn", "F10",                // the main menu's help
    "F2", "F2",                         // service, alignment: the radio identified
    "F4", "F6", "F6", "F10",            // low port: keyed and de-keyed
    "F2", "Up", "F10",                  // signal strength
    "F10", "F10",                       // back to the main menu
    "F4", "F2",                         // view: identified again, the bandwidth
    "text:404 Tab F8", "F10", "F10",    // a limit programmed
    "F9", "F3", "F10", "F10",           // setup and PC CONFIG
    "F10", "F10",                       // leave the program
};

struct SessionRun {
  std::vector<std::string> screens;
  std::vector<std::string> heard;
  int exitCode = -1;
};

class SessionTwice : public RadioScenarioTest {
 protected:
  SessionRun RunSession() {
    ScratchDir::WriteFile("VX27.HLP", HelpFileImage({{kMainMenuHelpTopic, {"MAIN MENU HELP", ".", "PAGE TWO"}}}));
    SessionRun run;
    size_t next = 0;
    World().SetScriptRefill([&] {
      run.screens.push_back(GridDump());
      if (next < std::size(kSession)) Keys(kSession[next++]);
    });
    RunUntilScriptEnds([&] { run.exitCode = RunProgram(); });
    run.screens.push_back(GridDump());
    run.heard = Heard();
    return run;
  }
  // A fresh directory, platform and radio; the program state only reset.
  void StartAgain() {
    TearDown();
    SetUp();
  }
};

TEST_F(SessionTwice, TheSecondRunShowsAndSendsWhatTheFirstDid) {
  const SessionRun first = RunSession();
  StartAgain();
  const SessionRun second = RunSession();

  EXPECT_EQ(first.exitCode, 0);
  EXPECT_GT(first.heard.size(), 100u) << "the session reached the radio";
  ASSERT_EQ(first.screens.size(), std::size(kSession) + 1);
  ASSERT_EQ(second.screens.size(), first.screens.size());
  for (size_t i = 0; i < first.screens.size(); ++i) {
    EXPECT_EQ(second.screens[i], first.screens[i])
        << "the screen before step " << i << " (" << (i < std::size(kSession) ? kSession[i] : "end") << ")";
  }
  ASSERT_EQ(second.heard.size(), first.heard.size());
  for (size_t i = 0; i < first.heard.size(); ++i) EXPECT_EQ(second.heard[i], first.heard[i]) << "request " << i;
  EXPECT_EQ(second.exitCode, first.exitCode);
}

}  // namespace
