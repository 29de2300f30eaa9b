// A signal-strength alignment ended by a signal while the test set's
// generator feeds the radio, in vxlink align rssi and in vx27's AUTO ALIGN:
// the generator is turned off before the program ends as the signal asked,
// the radio is reset after it, and vxlink's last line tells why. A signal
// no program can answer (SIGKILL) or a crash leaves it to the guardian:
// the radio reset first, then the generator off.
#include <csignal>
#include <cstring>
#include <fstream>
#include <ostream>
#include <string>

#include "case_names.h"
#include "auto_alignment_start.h"
#include "end_to_end.h"

namespace {


struct ReceiveEndCase {
  Tool tool;
  int signal;
};
void PrintTo(const ReceiveEndCase& c, std::ostream* os) {
  *os << (c.tool == Tool::Vxlink ? "vxlink " : "vx27 ") << sigabbrev_np(c.signal);
}

class EndMidReceive : public ::testing::TestWithParam<ReceiveEndCase> {};

TEST_P(EndMidReceive, LeavesTheGeneratorOffAndTheRadioReset) {
  const ReceiveEndCase& c = GetParam();
  if (c.tool == Tool::Vx27 && !EndToEnd::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  EndToEnd e;
  for (const char* f : {"VX27.PLAN.TOML", "INSTRUMENTS.TOML"}) {
    std::filesystem::copy_file(std::filesystem::path(VX_BINARY_DIR) / "data" / f, e.Folder() / f);
  }
  ASSERT_TRUE(e.StartRadio({"--bench", "0"})) << e.RadioLog();
  ASSERT_TRUE(e.WaitForLog("on TCPIP::")) << e.RadioLog();
  pid_t vxlink = -1;
  ASSERT_TRUE(StartAutoAlignment(e, c.tool, {"rssi", "F3", "AUTOMATIC RSSI ALIGNMENT"}, e.TestSetAddress(), vxlink));
  ASSERT_TRUE(e.WaitForLog("radiosim: test set: generator on", 30000)) << e.RadioLog();

  std::string out, err;
  if (c.tool == Tool::Vxlink) {
    kill(vxlink, c.signal);
    EXPECT_EQ(e.FinishCommand(vxlink, out, err), 128 + c.signal) << out << err;
  } else {
    e.Signal(c.signal);
    ASSERT_TRUE(e.WaitForProgramEnd()) << e.Screen();
  }
  ASSERT_TRUE(e.WaitForGuardianEnd());
  const bool byTheGuardian = c.signal == SIGKILL || c.signal == SIGSEGV || c.signal == SIGABRT;
  ASSERT_TRUE(e.WaitForLastOfLog({"radiosim: test set: generator", "radiosim: reset"},
                                 byTheGuardian ? "radiosim: test set: generator off"
                                               : "radiosim: reset, back to 1200 bits per second"))
      << e.RadioLog();
  ASSERT_TRUE(e.StopRadio());
  const std::string log = e.RadioLog();
  EXPECT_EQ(EndToEnd::LastOf(log, {"radiosim: test set: generator"}), "radiosim: test set: generator off") << log;
  EXPECT_NE(log.find("radio left with the transmitter off, 1200 bits per second, running"), std::string::npos)
      << log;
  EXPECT_NE(log.find("radiosim: test set left with the generator off"), std::string::npos) << log;
  if (byTheGuardian) {
    EXPECT_NE(log.find("radiosim: reset, back to 1200 bits per second"), std::string::npos) << "the radio first\n" << log;
  }
  if (c.tool == Tool::Vx27 || byTheGuardian) return;
  EXPECT_NE(out.find(std::string("FAIL receive signal strength: the program was asked to end (SIG") +
                     sigabbrev_np(c.signal) + ")"),
            std::string::npos)
      << out << err;
}

constexpr ReceiveEndCase kCases[] = {{Tool::Vxlink, SIGTERM}, {Tool::Vxlink, SIGINT}, {Tool::Vx27, SIGTERM},
                                     {Tool::Vxlink, SIGKILL}, {Tool::Vx27, SIGKILL},  {Tool::Vxlink, SIGSEGV},
                                     {Tool::Vx27, SIGABRT}};
INSTANTIATE_TEST_SUITE_P(Signals, EndMidReceive, ::testing::ValuesIn(kCases), CaseName());

}  // namespace
