// Every way vx27 can be ended while the transmitter is keyed, and while a
// write is left open as well (keyed, a value written whose checksum the radio
// did not take, so that its block does not match its checksum): the signals
// the program answers itself (QUIT, ALRM, USR1, PIPE) and those it cannot
// (SEGV and abort, a crash; KILL), after which its guardian acts. Each time
// radiosim logs the de-key and then the reset within a second of the signal,
// the low-port block matches its checksum again and holds the value
// written, and the record has the keying closed.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "case_names.h"
#include "end_to_end.h"

namespace {

constexpr size_t kLowPortBlock = 0xB62B;
constexpr size_t kLowPortLength = 60;  // with its checksum byte
constexpr size_t kModulationValue = 0xB648;

struct EndCase {
  const char* name;
  int signal;
  bool writeOpen;
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name << (c.writeOpen ? " mid-write" : " keyed"); }

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool LowPortBlockWhole(const std::vector<uint8_t>& radio) {
  uint8_t sum = 0;
  for (size_t i = 0; i < kLowPortLength && kLowPortBlock + i < radio.size(); ++i) {
    sum = static_cast<uint8_t>(sum + radio[kLowPortBlock + i]);
  }
  return sum == 0;
}

// Keyed, the line idle for a second, Up: the serial number is read again and
// the value goes to the radio, then the radio answers nothing more, so that
// its checksum does not follow; once the screen has told the
// failure the radio answers again. The block is then apart from its
// checksum, the write open. A busy machine can spoil the value's own
// exchange (a late echo, and the bus recovery after it): then again.
bool LeaveAWriteOpen(const EndToEnd& e, const std::string& memory, const std::string& faults, uint8_t& value) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    const size_t made = EndToEnd::Count(e.RadioLog(), "radiosim: fault noreply");
    std::ofstream(faults) << "noreply:3:0\n";
    kill(e.RadioPid(), SIGRTMIN + 1);
    if (!e.WaitForLogCount("radiosim: fault noreply", made + 1)) return false;
    // Keys typed during the keying's wait are dropped: Up again until the
    // value goes out, then the checksum's five attempts and the error.
    const std::string valueWrite = "write (Y), address B648";
    const size_t writes = EndToEnd::Count(e.RadioLog(), valueWrite);
    // The keyed screen sends nothing while it waits: a second of it, and the
    // serial number is surely read before the value.
    usleep(1200000);
    bool taken = false;
    for (int i = 0; i < 5 && !taken; ++i) {
      e.Keys({"Up"});
      taken = e.WaitForLogCount(valueWrite, writes + 1, 3000);
    }
    // Usually told as the bus error. A busy machine can spoil the checksum's
    // own exchange and start the bus recovery, which the silent radio keeps
    // going past this wait: then the block apart in the radio is what counts.
    if (taken) e.WaitForAnyText({"Serial Bus Error", "Left Apart From Its Checksum"}, 30000);
    const size_t cleared = EndToEnd::Count(e.RadioLog(), "radiosim: faults cleared");
    std::ofstream(faults) << "clear\n";
    kill(e.RadioPid(), SIGRTMIN + 1);
    if (!e.WaitForLogCount("radiosim: faults cleared", cleared + 1)) return false;
    const std::vector<uint8_t> radio = ReadBytes(memory);
    if (taken && radio.size() > kModulationValue && !LowPortBlockWhole(radio)) {
      value = radio[kModulationValue];
      return true;
    }
    // The write did not stop half-way: wait for the screen's key wait again.
    if (!e.WaitForText("TRANSMITTER ON")) return false;
  }
  return false;
}

class EndSignals : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndSignals, LeaveTheRadioDekeyedSettledAndReset) {
  if (!EndToEnd::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  const EndCase& c = GetParam();
  EndToEnd e;
  const std::string memory = (e.Folder() / "radio.mem").string();
  const std::string faults = (e.Folder() / "faults").string();
  ASSERT_TRUE(e.StartRadio({"--verbose", "--memory", memory, "--faults-file", faults})) << e.RadioLog();
  ASSERT_TRUE(e.StartProgram());
  ASSERT_TRUE(e.KeyedOnTheLowPortScreen()) << e.Screen() << e.RadioLog();
  uint8_t expected = ReadBytes(memory).at(kModulationValue);

  if (c.writeOpen) {
    ASSERT_TRUE(LeaveAWriteOpen(e, memory, faults, expected)) << e.Screen() << e.RadioLog();
  }

  e.Mark();
  e.Signal(c.signal);
  ASSERT_TRUE(e.WaitForLastOfLog({"radiosim: transmitter o", "radiosim: reset"},
                                 "radiosim: reset, back to 1200 bits per second"))
      << e.RadioLog();
  const double ms = e.MsSinceMark();
  std::printf("[ figures ] %s %s: de-keyed%s and reset %.0f ms after the signal\n", c.name,
              c.writeOpen ? "mid-write" : "keyed", c.writeOpen ? ", settled" : "", ms);
  EXPECT_LT(ms, 1000.0) << e.RadioLog();
  ASSERT_TRUE(e.WaitForProgramEnd()) << e.Screen();
  EXPECT_EQ(e.ProgramStatus(), std::to_string(128 + c.signal));
  ASSERT_TRUE(e.WaitForGuardianEnd());
  e.ExpectRadioLeftSafe();

  const std::vector<uint8_t> radio = ReadBytes(memory);
  ASSERT_EQ(radio.size(), 65536u);
  EXPECT_TRUE(LowPortBlockWhole(radio)) << "the low-port block does not match its checksum";
  EXPECT_EQ(radio[kModulationValue], expected) << "not the value meant";
}

constexpr EndCase kCases[] = {
    {"SIGQUIT", SIGQUIT, false}, {"SIGALRM", SIGALRM, false}, {"SIGUSR1", SIGUSR1, false},
    {"SIGPIPE", SIGPIPE, false}, {"SIGSEGV", SIGSEGV, false}, {"abort", SIGABRT, false},
    {"SIGKILL", SIGKILL, false}, {"SIGQUIT", SIGQUIT, true},  {"SIGALRM", SIGALRM, true},
    {"SIGUSR1", SIGUSR1, true},  {"SIGPIPE", SIGPIPE, true},  {"SIGSEGV", SIGSEGV, true},
    {"abort", SIGABRT, true},    {"SIGKILL", SIGKILL, true},
};
INSTANTIATE_TEST_SUITE_P(Cases, EndSignals, ::testing::ValuesIn(kCases), CaseName());

}  // namespace
