// An automatic low-port alignment ended while its search has a trial value
// in the radio and the transmitter keyed: vxlink align by the signals a
// shell or a person sends (its own orderly end) and by SIGKILL (its
// guardian), vx27's AUTO ALIGN by SIGTERM, a closed window and SIGKILL.
// Each time the radio is de-keyed and reset, and its low-port block is
// whole and holds the value found, not the search's last one; an orderly
// end says so in its last line and in the record.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "case_names.h"
#include "auto_alignment_start.h"
#include "end_to_end.h"
#include "sim/codeplug.h"

namespace {

constexpr size_t kLowPortBlock = 0xB62B;
constexpr size_t kLowPortLength = 60;  // with its checksum byte
constexpr size_t kModulationValue = 0xB648;
constexpr uint8_t kFound = 18;  // radiosim's radio as it leaves the factory

enum class Ending { Signal, WindowClosed };

struct SearchEndCase {
  Tool tool;
  int signal;
  Ending ending;
};
void PrintTo(const SearchEndCase& c, std::ostream* os) {
  *os << (c.tool == Tool::Vxlink ? "vxlink " : "vx27 ")
      << (c.ending == Ending::WindowClosed ? "window closed" : sigabbrev_np(c.signal));
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string BenchAddress(const std::string& log) {
  const size_t at = log.find("TCPIP::");
  return at == std::string::npos ? "" : log.substr(at, log.find('\n', at) - at);
}

class EndMidSearch : public ::testing::TestWithParam<SearchEndCase> {};

TEST_P(EndMidSearch, LeavesTheValueFoundDeKeyedAndReset) {
  const SearchEndCase& c = GetParam();
  if (c.tool == Tool::Vx27 && !EndToEnd::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  EndToEnd e;
  for (const char* f : {"VX27.PLAN.TOML", "INSTRUMENTS.TOML"}) {
    std::filesystem::copy_file(std::filesystem::path(VX_BINARY_DIR) / "data" / f, e.Folder() / f);
  }
  const std::string memory = (e.Folder() / "radio.mem").string();
  ASSERT_TRUE(e.StartRadio({"--verbose", "--memory", memory, "--bench", "0"})) << e.RadioLog();
  ASSERT_TRUE(e.WaitForLog("on TCPIP::")) << e.RadioLog();
  const std::string address = BenchAddress(e.RadioLog());

  pid_t vxlink = -1;
  ASSERT_TRUE(StartAutoAlignment(e, c.tool, {"low-port", "F2", "AUTOMATIC LOW PORT ALIGNMENT"}, address, vxlink));
  // The first measurement made, the trial value written, keyed again on it.
  ASSERT_TRUE(e.WaitForLog("write (Y), address B648", 30000)) << e.RadioLog();
  ASSERT_TRUE(e.WaitForLogCount("radiosim: transmitter on", 2, 30000)) << e.RadioLog();
  ASSERT_NE(ReadBytes(memory).at(kModulationValue), kFound) << "no trial value in the radio";
  // Into the settling time: keyed, and the keying in the record.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  e.Mark();
  if (c.ending == Ending::WindowClosed) {
    e.KillSession();
  } else if (c.tool == Tool::Vxlink) {
    kill(vxlink, c.signal);
  } else {
    e.Signal(c.signal);
  }
  std::string out, err;
  if (c.tool == Tool::Vxlink) {
    EXPECT_EQ(e.FinishCommand(vxlink, out, err), 128 + c.signal) << out << err;
  } else {
    ASSERT_TRUE(e.WaitForProgramEnd()) << e.Screen();
  }
  ASSERT_TRUE(e.WaitForGuardianEnd());
  ASSERT_TRUE(e.WaitForLastOfLog({"radiosim: transmitter o", "radiosim: reset"},
                                 "radiosim: reset, back to 1200 bits per second"))
      << e.RadioLog();
  std::printf("[ figures ] %s: de-keyed, the value found back and reset %.0f ms after the end began\n",
              CaseNameOf(::testing::PrintToString(c)).c_str(), e.MsSinceMark());
  e.ExpectRadioLeftSafe();

  const std::vector<uint8_t> radio = ReadBytes(memory);
  ASSERT_EQ(radio.size(), 65536u);
  uint8_t sum = 0;
  for (size_t i = 0; i < kLowPortLength; ++i) sum = static_cast<uint8_t>(sum + radio[kLowPortBlock + i]);
  EXPECT_EQ(sum, 0) << "the low-port block does not match its checksum";
  EXPECT_EQ(radio[kModulationValue], kFound) << "not the value found";

  const std::string report = e.CommandOutput({std::string(VX_BINARY_DIR) + "/tools/vxlink/vxlink", "--record",
                                              (e.Folder() / "VXTOOL.DB").string(), "report",
                                              FactorySerial(RadioModel::Vx27)});
  if (c.signal == SIGKILL) {
    // Nothing of the program's own end: the guardian's write is the record's.
    EXPECT_NE(report.find("B62B"), std::string::npos) << report;
    return;
  }
  const std::string said = std::string("the program was asked to end (SIG") + sigabbrev_np(c.signal) +
                           "); value found restored";
  EXPECT_NE(report.find(said), std::string::npos) << report;
  if (c.tool == Tool::Vxlink) {
    EXPECT_NE(out.find("FAIL low-port modulation: " + said), std::string::npos) << out;
  }
}

constexpr SearchEndCase kCases[] = {
    {Tool::Vxlink, SIGTERM, Ending::Signal}, {Tool::Vxlink, SIGINT, Ending::Signal},
    {Tool::Vxlink, SIGHUP, Ending::Signal},  {Tool::Vxlink, SIGKILL, Ending::Signal},
    {Tool::Vx27, SIGTERM, Ending::Signal},   {Tool::Vx27, SIGHUP, Ending::WindowClosed},
    {Tool::Vx27, SIGKILL, Ending::Signal},
};
INSTANTIATE_TEST_SUITE_P(Cases, EndMidSearch, ::testing::ValuesIn(kCases), CaseName());

}  // namespace
