// vxlink align rssi ended by a signal while the test set's generator feeds
// the radio: the generator is turned off before vxlink ends as the signal
// asked, the radio is reset after it, and the last line tells why.
#include <csignal>
#include <cstring>
#include <ostream>
#include <string>

#include "case_names.h"
#include "end_to_end.h"

namespace {

struct ReceiveEndCase {
  int signal;
};
void PrintTo(const ReceiveEndCase& c, std::ostream* os) { *os << sigabbrev_np(c.signal); }

class EndMidReceive : public ::testing::TestWithParam<ReceiveEndCase> {};

TEST_P(EndMidReceive, LeavesTheGeneratorOffAndTheRadioReset) {
  const ReceiveEndCase& c = GetParam();
  EndToEnd e;
  for (const char* f : {"VX27.PLAN.TOML", "INSTRUMENTS.TOML"}) {
    std::filesystem::copy_file(std::filesystem::path(VX_BINARY_DIR) / "data" / f, e.Folder() / f);
  }
  ASSERT_TRUE(e.StartRadio({"--bench", "0"})) << e.RadioLog();
  ASSERT_TRUE(e.WaitForLog("on TCPIP::")) << e.RadioLog();
  const pid_t vxlink = e.StartInFolder({std::string(VX_BINARY_DIR) + "/tools/vxlink/vxlink", "--port",
                                        e.RadioLine(), "align", "rssi", "--instrument", e.TestSetAddress()});
  ASSERT_GT(vxlink, 0);
  ASSERT_TRUE(e.WaitForLog("radiosim: test set: generator on", 30000)) << e.RadioLog();

  kill(vxlink, c.signal);
  std::string out, err;
  EXPECT_EQ(e.FinishCommand(vxlink, out, err), 128 + c.signal) << out << err;
  ASSERT_TRUE(e.WaitForGuardianEnd());
  ASSERT_TRUE(e.WaitForLastOfLog({"radiosim: test set: generator", "radiosim: reset"},
                                 "radiosim: reset, back to 1200 bits per second"))
      << e.RadioLog();
  ASSERT_TRUE(e.StopRadio());
  const std::string log = e.RadioLog();
  EXPECT_EQ(EndToEnd::LastOf(log, {"radiosim: test set: generator"}), "radiosim: test set: generator off") << log;
  EXPECT_NE(log.find("radio left with the transmitter off, 1200 bits per second, running"), std::string::npos)
      << log;
  EXPECT_NE(out.find(std::string("FAIL receive signal strength: the program was asked to end (SIG") +
                     sigabbrev_np(c.signal) + ")"),
            std::string::npos)
      << out << err;
}

constexpr ReceiveEndCase kCases[] = {{SIGTERM}, {SIGINT}};
INSTANTIATE_TEST_SUITE_P(Signals, EndMidReceive, ::testing::ValuesIn(kCases), CaseName());

}  // namespace
