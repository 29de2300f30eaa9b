// The real vx27 against radiosim in tmux: start-up to the main menu, and the
// transmitter keyed on the low-port screen when the program is told to end
// (kill -TERM) or loses its window (the tmux session killed). Either way the
// radio is de-keyed and reset before the program ends.
#include <csignal>
#include <cstdio>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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
  void ToTheLowPortScreen() { ASSERT_TRUE(e_.ToTheLowPortScreen()) << e_.Screen(); }
  // Keys typed while the screen still sets the radio up are dropped (the
  // type-ahead is emptied before each wait): the key again until it is taken.
  void PressUntil(const std::string& key, const std::string& text) {
    bool taken = false;
    for (int i = 0; i < 5 && !taken; ++i) {
      e_.Keys({key});
      taken = e_.WaitForText(text, 3000);
    }
    ASSERT_TRUE(taken) << e_.Screen();
  }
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

// Keyed, the adapter pulled out and plugged back on the same path with
// another radio: the next keyed pass writes nothing into it and keys nothing.
TEST(Vx27LineEndToEnd, AnotherRadioOnAnAdapterPluggedBackGetsNothing) {
  if (!EndToEnd::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  EndToEnd e;
  ASSERT_TRUE(e.StartRadio({"--verbose", "--link", (e.Folder() / "ttyRADIO").string()})) << e.RadioLog();
  ASSERT_TRUE(e.StartProgram());
  ASSERT_TRUE(e.ToTheLowPortScreen()) << e.Screen();
  for (int i = 0; i < 5 && !e.WaitForLog("radiosim: transmitter on", 3000); ++i) e.Keys({"F6"});
  ASSERT_TRUE(e.WaitForLog("radiosim: transmitter on")) << e.RadioLog();
  e.PullAdapterForAnotherRadio();
  ASSERT_TRUE(e.WaitForLog("plugged back")) << e.RadioLog();
  // A key typed while the screen works is dropped: Up again until it is taken.
  bool told = false;
  for (int i = 0; i < 6 && !told; ++i) {
    e.Keys({"Up"});
    told = e.WaitForText("Another Radio Is Connected.", 8000);
  }
  ASSERT_TRUE(told) << e.Screen() << e.RadioLog();
  e.Mark();
  // Each popup answered (F2), then F10 leaves the screen.
  for (int i = 0; i < 12 && !e.WaitForText("ALIGNMENT MENU", 1500); ++i) {
    e.Keys({e.Screen().find("CONTINUE") != std::string::npos ? "F2" : "F10"});
  }
  ASSERT_TRUE(e.WaitForText("ALIGNMENT MENU")) << "the screen was not left\n" << e.Screen();
  std::printf("[ figures ] another radio told, F2 and F10 to the screen left: %.0f ms\n", e.MsSinceMark());
  ASSERT_TRUE(e.StopRadio());
  const std::string log = e.RadioLog();
  const std::string after = log.substr(log.find("plugged back"));
  EXPECT_EQ(after.find("write ("), std::string::npos) << after;
  EXPECT_EQ(after.find("key on"), std::string::npos) << after;
  EXPECT_EQ(after.find("transmitter on"), std::string::npos) << after;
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

// A pane row's characters (UTF-8 decoded), column 2 to 79 of the screen.
std::vector<char32_t> WorkRow(const std::string& line) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < line.size();) {
    const auto c = static_cast<unsigned char>(line[i]);
    const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = n == 1 ? c : c & (0x3F >> (n - 1));
    for (int k = 1; k < n && i + k < line.size(); ++k) cp = cp << 6 | (static_cast<unsigned char>(line[i + k]) & 0x3F);
    out.push_back(cp);
    i += static_cast<size_t>(n);
  }
  out.resize(79, U' ');
  return std::vector<char32_t>(out.begin() + 1, out.end());
}

// A printed line shows a pane row: ASCII as it is, line drawing and shades
// as the screen print's stand-ins.
bool PrintedAs(const std::string& printed, const std::vector<char32_t>& row) {
  if (printed.size() != 80 || printed.compare(0, 2, "  ") != 0) return false;
  for (size_t i = 0; i < row.size(); ++i) {
    const char p = printed[i + 2];
    if (row[i] < 0x80 ? p != static_cast<char>(row[i]) : std::string("XI+-.").find(p) == std::string::npos) {
      return false;
    }
  }
  return true;
}

TEST_F(Vx27EndToEnd, F5PrintsTheLowPortScreenIntoThePrintFile) {
  ToTheLowPortScreen();
  PressUntil("F5", "Print Complete.");
  const std::string screen = e_.Screen();
  std::vector<std::string> pane;
  std::istringstream lines(screen);
  for (std::string line; std::getline(lines, line);) pane.push_back(line);
  ASSERT_GE(pane.size(), 21u) << screen;
  std::ifstream file(e_.Folder() / "VX27.PRN", std::ios::binary);
  std::vector<std::string> printed;
  for (std::string line; std::getline(file, line, '\n');) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    printed.push_back(line);
  }
  const auto header = std::find_if(printed.begin(), printed.end(),
                                   [](const std::string& l) { return l.find("SCREEN PRINT UTILITY") != std::string::npos; });
  ASSERT_NE(header, printed.end()) << "the report header";
  // The work area's fifteen rows, in order, after the header.
  auto at = header;
  for (int row = 6; row <= 20; ++row) {
    const std::vector<char32_t> cells = WorkRow(pane[static_cast<size_t>(row)]);
    at = std::find_if(at, printed.end(), [&](const std::string& l) { return PrintedAs(l, cells); });
    ASSERT_NE(at, printed.end()) << "screen row " << row + 1 << ": " << pane[static_cast<size_t>(row)] << "\n" << screen;
    ++at;
  }
  EXPECT_NE(screen.find("TRANSMITTER OFF  Test Frequency"), std::string::npos) << "the screen as it was";
}

}  // namespace
