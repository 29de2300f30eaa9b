// The real vx27 in tmux runs the bench test against radiosim's test set: the
// table fills as it is measured, scrolls, prints whole, and vxlink report
// shows its lines.
#include <fstream>
#include <string>

#include "end_to_end.h"
#include "sim/codeplug.h"

namespace {

// Follows the same measurements through three outputs: the scrolling screen table, the printed
// page and the stored report. The screen shows only part of the table at a time, so the checks
// pair what is in sight with what must be out of it, then expect the paper to hold both. The
// report is read last, from the record in the scratch folder, once vx27 and the radio have ended.
TEST(BenchTestEndToEnd, TheTableFillsScrollsAndPrintsWholeAndTheReportShowsIt) {
  if (!EndToEnd::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  EndToEnd e;
  std::filesystem::copy_file(std::filesystem::path(VX_BINARY_DIR) / "data" / "INSTRUMENTS.TOML",
                             e.Folder() / "INSTRUMENTS.TOML");
  // The plan is written for this test instead of copied, because the frequencies expected below
  // depend on it.
  e.WritePlanKeyedOn("[420.1, 450.1]");
  ASSERT_TRUE(e.StartRadio({"--bench", "0"})) << e.RadioLog();
  ASSERT_TRUE(e.WaitForLog("on TCPIP::")) << e.RadioLog();
  {
    std::ofstream settings(e.Folder() / "VX27.INS");
    settings << "instrument = \"" << e.TestSetAddress() << "\"\ncalibration_due = \"2027-03-31\"\n";
  }
  const std::string paper = (e.Folder() / "print.txt").string();
  ASSERT_TRUE(e.StartProgram({"--printer", paper}));
  ASSERT_TRUE(e.ToMainMenu()) << e.Screen();
  ASSERT_TRUE(e.PressUntil("F2", "SERVICE MENU")) << e.Screen();
  ASSERT_TRUE(e.PressUntil("F2", "ALIGNMENT MENU")) << e.Screen();
  ASSERT_TRUE(e.PressUntil("F8", "BENCH TEST")) << e.Screen();
  ASSERT_TRUE(e.WaitForText("420.100 RF Power")) << e.Screen();
  // The verdict is awaited before the screen is captured, so the checks below see a finished table
  // and share one snapshot.
  ASSERT_TRUE(e.WaitForText("BENCH TEST PASS", 30000)) << e.Screen();
  // Eight lines in seven rows: the newest in sight, the first scrolled away.
  std::string screen = e.Screen();
  EXPECT_NE(screen.find("MHz Measurement        Measured        Limits             Result"), std::string::npos)
      << screen;
  EXPECT_NE(screen.find("435.100 RSSI at -90 dBm      170.00 counts  155.00 to 185.00  pass"), std::string::npos)
      << screen;
  EXPECT_NE(screen.find("450.100 FM Deviation"), std::string::npos) << screen;
  // This line was in sight when measuring began, so its absence now shows that the table scrolled.
  EXPECT_EQ(screen.find("420.100 RF Power"), std::string::npos) << screen;
  ASSERT_TRUE(e.PressUntil("PageUp", "420.100 RF Power")) << e.Screen();
  EXPECT_EQ(e.Screen().find("RSSI at -90 dBm"), std::string::npos) << e.Screen();
  ASSERT_TRUE(e.PressUntil("F5", "Print Complete.")) << e.Screen();
  std::ifstream printed(paper);
  // The extra parentheses around the first argument keep this from being parsed as a function
  // declaration.
  const std::string page((std::istreambuf_iterator<char>(printed)), std::istreambuf_iterator<char>());
  // Printing happened while the -90 dBm line was scrolled away, so finding it beside the first
  // line proves the page is not a copy of the screen.
  for (const char* line : {"420.100 RF Power", "450.100 Frequency Error", "435.100 RSSI at -110 dBm",
                           "435.100 RSSI at -90 dBm", "BENCH TEST PASS", "Hewlett-Packard,8920B", "2027-03-31"}) {
    EXPECT_NE(page.find(line), std::string::npos) << line << "\n" << page;
  }
  ASSERT_TRUE(e.PressUntil("F10", "F9  - BATTERY THRESHOLD")) << e.Screen();
  ASSERT_TRUE(e.PressUntil("F10", "SERVICE MENU")) << e.Screen();
  ASSERT_TRUE(e.PressUntil("F10", "MAIN MENU")) << e.Screen();
  ASSERT_TRUE(e.ExitFromTheMainMenu()) << e.Screen();
  EXPECT_EQ(e.ProgramStatus(), "0");
  ASSERT_TRUE(e.StopRadio());
  EXPECT_NE(e.RadioLog().find("radio left with the transmitter off"), std::string::npos) << e.RadioLog();

  const std::string report = e.CommandOutput({std::string(VX_BINARY_DIR) + "/tools/vxlink/vxlink", "--record",
                                              (e.Folder() / "VXTOOL.DB").string(), "report",
                                              FactorySerial(RadioModel::Vx27)});
  EXPECT_NE(report.find("bench test, test set Hewlett-Packard,8920B,US35000123,B.07.02  calibration due 2027-03-31"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("bench test RF power 420.100 MHz: PASS"), std::string::npos) << report;
  // The same reading as on the screen, 170.00 within 155.00 to 185.00, but the report writes the
  // level with a decimal, -90.0.
  EXPECT_NE(report.find("bench test signal strength 435.100 MHz at -90.0 dBm: PASS 170.00 counts (limits 155.00 to "
                        "185.00 counts)"),
            std::string::npos)
      << report;
}

}  // namespace
