// The real vx27 against radiosim, the radio keyed on the low-port screen and
// then silent (after the adapter was pulled out and plugged back, too): asked
// to end (a signal, a second signal on the way out, the window closed), the
// program is gone within a bound, and radiosim's log shows the de-key and the
// reset it was sent after the end; a radio that answers again gets them, from
// the program or, once the program is gone, from its guardian.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>

#include "case_names.h"
#include "end_to_end.h"

namespace {

// Well past the program's own limit on an end (15 s), well inside what a
// supervisor waits before a KILL; the end itself takes some seconds.
constexpr int kEndBoundMs = 20000;

enum class Ending { Signal, SecondSignal, WindowClosed };

struct SilentCase {
  const char* name;
  Ending ending;
  int signal;
  bool reconnected;  // the adapter pulled out and plugged back before the radio went silent
  int silentFor;     // requests the radio leaves unanswered; 0: all
  bool answersOnceGone;  // the radio answers again once the program has ended
};
void PrintTo(const SilentCase& c, std::ostream* os) { *os << c.name; }

const SilentCase kCases[] = {
    {"SIGTERM_twice", Ending::SecondSignal, SIGTERM, false, 0, false},
    {"window_closed", Ending::WindowClosed, SIGHUP, false, 0, false},
    {"SIGQUIT_after_a_reconnect", Ending::Signal, SIGQUIT, true, 0, false},
    {"SIGTERM_radio_answers_again", Ending::Signal, SIGTERM, false, 3, false},
    {"SIGTERM_radio_answers_the_guardian", Ending::Signal, SIGTERM, false, 0, true},
};

class SilentRadioEnd : public ::testing::TestWithParam<SilentCase> {};

TEST_P(SilentRadioEnd, TheProgramEndsInTimeAndSendsTheDekeyAndReset) {
  if (!EndToEnd::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  const SilentCase& c = GetParam();
  EndToEnd e;
  const std::string faults = (e.Folder() / "faults").string();
  ASSERT_TRUE(e.StartRadio({"--verbose", "--faults-file", faults, "--link", (e.Folder() / "ttyRADIO").string()}))
      << e.RadioLog();
  ASSERT_TRUE(e.StartProgram());
  ASSERT_TRUE(e.KeyedOnTheLowPortScreen()) << e.Screen() << e.RadioLog();
  if (c.reconnected) {
    e.PullAdapterForAnotherRadio();
    ASSERT_TRUE(e.WaitForLog("plugged back")) << e.RadioLog();
  }
  std::ofstream(faults) << "noreply:1:" << c.silentFor << "\n";
  kill(e.RadioPid(), SIGRTMIN + 1);
  ASSERT_TRUE(e.WaitForLog("radiosim: fault noreply")) << e.RadioLog();
  // A keyed pass (write, test frequency, key-on) against the silent radio:
  // the end lands in its link work. Keys typed during the keying's wait are
  // dropped: Up again until the radio is asked.
  bool asked = false;
  for (int i = 0; i < 5 && !asked; ++i) {
    e.Keys({"Up"});
    asked = e.WaitForLog("ignored (fault)", 3000);
  }
  ASSERT_TRUE(asked) << e.Screen() << e.RadioLog();

  const size_t logAtEnd = e.RadioLog().size();
  e.Mark();
  if (c.ending == Ending::WindowClosed) {
    e.KillSession();
  } else {
    e.Signal(c.signal);
  }
  if (c.ending == Ending::SecondSignal) {
    // On its way out, another request and an interrupt change nothing.
    while (e.MsSinceMark() < 1500) usleep(20000);
    e.Signal(c.signal);
    e.Signal(SIGINT);
  }
  double ms = 0;
  ASSERT_TRUE(e.WaitForProgramEnd(&ms, kEndBoundMs + 10000)) << e.Screen();
  std::printf("[ figures ] %s, keyed and the radio silent: the program gone %.0f ms after the end was asked\n",
              c.name, ms);
  EXPECT_LT(ms, kEndBoundMs);
  if (c.ending != Ending::WindowClosed) {
    EXPECT_EQ(e.ProgramStatus(), std::to_string(128 + c.signal));
  }
  if (c.answersOnceGone) {
    // The program's own end could not reset the radio: its guardian, which
    // kept the line, still owes it the de-key and the reset.
    std::ofstream(faults) << "clear\n";
    kill(e.RadioPid(), SIGRTMIN + 1);
  }
  ASSERT_TRUE(e.WaitForGuardianEnd(kEndBoundMs));

  ASSERT_TRUE(e.StopRadio());
  const std::string log = e.RadioLog();
  const std::string after = log.substr(logAtEnd);
  EXPECT_EQ(after.find("key on"), std::string::npos) << "keyed again after the end\n" << after;
  if (c.reconnected) {
    EXPECT_EQ(log.find("write (", log.find("plugged back")), std::string::npos) << "the radio that came back was written\n"
                                                                                << log;
  }
  if (!c.reconnected) {
    // The radio that was keyed: the de-key and then the reset, heard or not.
    const size_t dekey = after.find("key off");
    ASSERT_NE(dekey, std::string::npos) << "no de-key after the end\n" << after;
    EXPECT_NE(after.find("reset", dekey), std::string::npos) << "no reset after the de-key\n" << after;
  }
  if (c.silentFor > 0 || c.answersOnceGone) {
    EXPECT_EQ(EndToEnd::LastOf(log, {"radiosim: transmitter on", "radiosim: transmitter off"}),
              "radiosim: transmitter off")
        << log;
    EXPECT_NE(log.find("radio left with the transmitter off, 1200 bits per second, running"), std::string::npos)
        << log;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SilentRadioEnd, ::testing::ValuesIn(kCases), CaseName());

}  // namespace
