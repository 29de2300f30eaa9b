// A test set that stops answering, answers half a line, or drops its
// connection, once its generator is on, in vxlink align rssi and in vx27's AUTO ALIGN: the radio
// is reset all the same, the program says plainly that the generator may
// still be on, and the guardian, once the program has gone, turns it off
// wherever the test set still takes a command.
#include <csignal>
#include <ostream>
#include <string>

#include "auto_alignment_start.h"
#include "case_names.h"
#include "end_to_end.h"

namespace {

struct DeadCase {
  Tool tool;
  const char* fault;  // radiosim's --bench-fault: from the third setting, the generator's on
  bool offAtTheEnd;   // a dropped connection cannot be told anything more
};
void PrintTo(const DeadCase& c, std::ostream* os) {
  *os << (c.tool == Tool::Vxlink ? "vxlink " : "vx27 ") << std::string(c.fault).substr(0, std::string(c.fault).find('@'));
}

class DeadTestSetEnd : public ::testing::TestWithParam<DeadCase> {};

TEST_P(DeadTestSetEnd, TheRadioResetTheGeneratorSaidToBeOnAndTurnedOffAfter) {
  const DeadCase& c = GetParam();
  if (c.tool == Tool::Vx27 && !EndToEnd::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  EndToEnd e;
  for (const char* f : {"VX27.PLAN.TOML", "INSTRUMENTS.TOML"}) {
    std::filesystem::copy_file(std::filesystem::path(VX_BINARY_DIR) / "data" / f, e.Folder() / f);
  }
  ASSERT_TRUE(e.StartRadio({"--bench", "0", "--bench-fault", c.fault})) << e.RadioLog();
  ASSERT_TRUE(e.WaitForLog("on TCPIP::")) << e.RadioLog();
  pid_t vxlink = -1;
  ASSERT_TRUE(StartAutoAlignment(e, c.tool, {"rssi", "F3", "AUTOMATIC RSSI ALIGNMENT"}, e.TestSetAddress(), vxlink));
  ASSERT_TRUE(e.WaitForLog("radiosim: test set: generator on", 30000)) << e.RadioLog();

  if (c.tool == Tool::Vxlink) {
    std::string out, err;
    EXPECT_EQ(e.FinishCommand(vxlink, out, err), 5) << out << err;
    EXPECT_NE(out.find("FAIL receive signal strength: "), std::string::npos) << out << err;
    EXPECT_NE(out.find("THE GENERATOR MAY STILL BE ON"), std::string::npos) << out << err;
  } else {
    ASSERT_TRUE(e.WaitForText("Generator May Still Be ON.")) << e.Screen();
    e.Signal(SIGTERM);
    ASSERT_TRUE(e.WaitForProgramEnd()) << e.Screen();
  }
  ASSERT_TRUE(e.WaitForGuardianEnd());
  if (c.offAtTheEnd) {
    ASSERT_TRUE(e.WaitForLastOfLog({"radiosim: test set: generator"}, "radiosim: test set: generator off"))
        << e.RadioLog();
  }
  ASSERT_TRUE(e.StopRadio());
  const std::string log = e.RadioLog();
  EXPECT_NE(log.find("radio left with the transmitter off, 1200 bits per second, running"), std::string::npos)
      << log;
  EXPECT_NE(log.find(c.offAtTheEnd ? "radiosim: test set left with the generator off"
                                   : "radiosim: test set left with the generator on"),
            std::string::npos)
      << log;
}

constexpr DeadCase kCases[] = {{Tool::Vxlink, "timeout@s3", true},
                               {Tool::Vxlink, "drop@s3", false},
                               {Tool::Vxlink, "half@s3", true},
                               {Tool::Vx27, "timeout@s3", true}};
INSTANTIATE_TEST_SUITE_P(Faults, DeadTestSetEnd, ::testing::ValuesIn(kCases), CaseName());

}  // namespace
