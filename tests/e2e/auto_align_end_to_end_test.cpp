// The real vx27 in tmux aligns the low port of radiosim's radio against
// radiosim's own test set, the way a bench does, and vxlink report then
// shows the alignment report of that visit.
#include <fstream>
#include <string>

#include "end_to_end.h"
#include "sim/codeplug.h"

namespace {

// Drives one visit from the first start's setup to program exit, and each stage depends on the one
// before. The simulated test set must announce its address before the settings file can name it,
// and that file must exist before vx27 starts. ASSERT guards the steps that later ones rest on,
// while EXPECT checks texts whose absence need not stop the walk. The closing report is built from
// the record vx27 left in the scratch folder, after both program and radio have ended.
TEST(AutoAlignEndToEnd, Vx27AlignsTheLowPortAgainstTheBenchAndTheReportShowsIt) {
  if (!EndToEnd::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  EndToEnd e;
  for (const char* f : {"VX27.PLAN.TOML", "INSTRUMENTS.TOML"}) {
    std::filesystem::copy_file(std::filesystem::path(VX_BINARY_DIR) / "data" / f, e.Folder() / f);
  }
  ASSERT_TRUE(e.StartRadio({"--bench", "0", "--bench-radio", "0.12,0.7"})) << e.RadioLog();
  ASSERT_TRUE(e.WaitForLog("test set (HP 8920) on TCPIP::")) << e.RadioLog();
  const std::string address = e.TestSetAddress();
  {
    // The braces destroy the stream here, so the settings are flushed and closed before vx27
    // starts. The due date written now is looked for again on the screen and in the report.
    std::ofstream settings(e.Folder() / "VX27.INS");
    settings << "instrument = \"" << address << "\"\ncalibration_due = \"2027-03-31\"\n";
  }
  ASSERT_TRUE(e.StartProgram());
  ASSERT_TRUE(e.WaitForText("CONFIGURE COMPUTER")) << e.Screen();
  ASSERT_TRUE(e.PressUntil("F10", "Press Any Key To Continue")) << e.Screen();
  ASSERT_TRUE(e.PressUntil("Space", "MAIN MENU")) << e.Screen();
  ASSERT_TRUE(e.PressUntil("F2", "SERVICE MENU")) << e.Screen();
  ASSERT_TRUE(e.PressUntil("F2", "ALIGNMENT MENU")) << e.Screen();
  EXPECT_NE(e.Screen().find("F6  - AUTO ALIGN"), std::string::npos) << e.Screen();
  ASSERT_TRUE(e.PressUntil("F6", "AUTOMATIC ALIGNMENT MENU")) << e.Screen();
  ASSERT_TRUE(e.PressUntil("F2", "AUTOMATIC LOW PORT ALIGNMENT")) << e.Screen();
  ASSERT_TRUE(e.WaitForText("Hewlett-Packard,8920B")) << e.Screen();
  ASSERT_TRUE(e.WaitForText("Measurement       1 of 8")) << e.Screen();
  ASSERT_TRUE(e.WaitForText("PASS  low-port modulation", 30000)) << e.Screen();
  EXPECT_NE(e.Screen().find("Calibration Due   2027-03-31"), std::string::npos) << e.Screen();
  ASSERT_TRUE(e.WaitForText("F10 Or Esc Returns To The Menu.")) << e.Screen();
  // A key typed before the screen waits is dropped with the type-ahead.
  bool left = false;
  // Stops at the first success, since one more F10 would leave the automatic alignment menu as
  // well. Five tries of two seconds each bound the wait.
  for (int i = 0; i < 5 && !left; ++i) {
    e.Keys({"F10"});
    left = e.WaitForText("AUTOMATIC ALIGNMENT MENU", 2000);
  }
  ASSERT_TRUE(left) << e.Screen();
  // Waits for a menu line and not for the title: "ALIGNMENT MENU" is also part of "AUTOMATIC
  // ALIGNMENT MENU", so it would match before the screen changed.
  ASSERT_TRUE(e.PressUntil("F10", "F9  - BATTERY THRESHOLD")) << e.Screen();
  ASSERT_TRUE(e.PressUntil("F10", "SERVICE MENU")) << e.Screen();
  ASSERT_TRUE(e.PressUntil("F10", "MAIN MENU")) << e.Screen();
  ASSERT_TRUE(e.ExitFromTheMainMenu()) << e.Screen();
  EXPECT_EQ(e.ProgramStatus(), "0");
  ASSERT_TRUE(e.StopRadio());
  EXPECT_NE(e.RadioLog().find("radio left with the transmitter off"), std::string::npos) << e.RadioLog();

  const std::string serial = FactorySerial(RadioModel::Vx27);
  const std::string report = e.CommandOutput({std::string(VX_BINARY_DIR) + "/tools/vxlink/vxlink", "--record",
                                              (e.Folder() / "VXTOOL.DB").string(), "report", serial});
  EXPECT_NE(report.find("alignment low-port modulation: PASS (within tolerance)"), std::string::npos) << report;
  EXPECT_NE(report.find("target 3.00 kHz +/- 0.15 kHz"), std::string::npos) << report;
  EXPECT_NE(report.find("test set Hewlett-Packard,8920B,US35000123,B.07.02  calibration due 2027-03-31"),
            std::string::npos)
      << report;
  // Pass 1 was measured with the value as found, 18.
  EXPECT_NE(report.find("as found  value 18"), std::string::npos) << report;
  EXPECT_NE(report.find("pass 1  value 18"), std::string::npos) << report;
}

}  // namespace
