// End-to-end tests: the real vx27 binary in an 80 x 25 tmux pane (a tmux
// server of its own), talking to radiosim on a pseudo-terminal, in a scratch
// folder holding the model definition and help files. Every wait polls with
// a deadline (the pane's text, a file, a process); nothing sleeps blindly.
//
//   EndToEnd e;                        // skips the test when tmux is missing
//   e.StartRadio();                    // radiosim, its log in e.RadioLog()
//   e.StartProgram();                  // vx27 --com1 <radiosim's line>
//   e.Keys({"F10"}); e.WaitForText("MAIN MENU");
//   e.Signal(SIGTERM); e.WaitForProgramEnd();
//   e.StopRadio(); e.RadioLog() ...
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sim/codeplug.h"

extern char** environ;

class EndToEnd {
 public:
  using Clock = std::chrono::steady_clock;
  // Generous: a sanitized build on a loaded machine of two cores is slow, and
  // a wait that is met returns at once.
  static constexpr int kDefaultDeadlineMs = 30000;

  EndToEnd() {
    dir_ = std::filesystem::temp_directory_path() / ("vx-e2e-" + std::to_string(getpid()) + "-" + std::to_string(++Count()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    socket_ = "vx-e2e-" + std::to_string(getpid()) + "-" + std::to_string(Count());
    for (const char* f : {"VX27.MDF", "VX27.HLP", "VX27ES.HLP", "VX27FR.HLP"}) {
      std::filesystem::copy_file(std::filesystem::path(VX_BINARY_DIR) / "data" / f, dir_ / f);
    }
  }
  ~EndToEnd() {
    // A failure on a busy machine is seldom seen twice: what the radio
    // heard and what a command said go out with it.
    if (::testing::Test::HasFailure()) {
      for (const char* f : {"radiosim.log", "command.err"}) std::printf("--- %s (its end)\n%s\n", f, Tail(dir_ / f).c_str());
    }
    Run({"tmux", "-L", socket_, "kill-server"});
    // A guardian outliving its test waits for its radio's line to come back;
    // the next test's radiosim can get the same pseudo-terminal number, and
    // that guardian would take its line.
    for (const pid_t guardian : Guardians()) kill(guardian, SIGKILL);
    if (radioPid_ > 0) {
      kill(radioPid_, SIGKILL);
      waitpid(radioPid_, nullptr, 0);
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // True when tmux can be run here.
  static bool TmuxAvailable() { return Run({"tmux", "-V"}) == 0; }

  // radiosim on a pseudo-terminal of its own; false when its line did not appear.
  bool StartRadio(const std::vector<std::string>& options = {}) {
    std::vector<std::string> argv = {std::string(VX_BINARY_DIR) + "/tools/radiosim/radiosim", "--model", "vx27"};
    argv.insert(argv.end(), options.begin(), options.end());
    radioPid_ = Spawn(argv, (dir_ / "radiosim.out").string(), (dir_ / "radiosim.log").string());
    return WaitUntil([&] { return !(port_ = FirstLine(dir_ / "radiosim.out")).empty(); });
  }
  // Stops radiosim (SIGTERM) and waits for it, so that its log is complete.
  // Once the program ended, not before every other process let the radio's
  // line go: its guardian may still be talking to the radio.
  bool StopRadio() {
    if (radioPid_ <= 0) return false;
    if (!WaitUntil([&] { return ProgramRunning() || !LineHeldByOthers(); })) return false;
    kill(radioPid_, SIGTERM);
    int status = 0;
    const bool ended = WaitUntil([&] { return waitpid(radioPid_, &status, WNOHANG) == radioPid_; });
    radioPid_ = -1;
    return ended;
  }
  std::string RadioLog() const { return ReadFile(dir_ / "radiosim.log"); }
  // radiosim's pseudo-terminal, the radio's line.
  const std::string& RadioLine() const { return port_; }
  // The folder vx27 runs in: its record, archives and configuration.
  const std::filesystem::path& Folder() const { return dir_; }
  // A command run in the folder: its exit status (-1 when it did not exit),
  // what it wrote on standard output and on standard error.
  int CommandInFolder(const std::vector<std::string>& argv, std::string& out, std::string& err) const {
    return FinishCommand(StartInFolder(argv), out, err);
  }
  // A command started in the folder and not waited for: its pid, or -1.
  pid_t StartInFolder(const std::vector<std::string>& argv) const {
    std::vector<std::string> shell = {"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", dir_.string()};
    shell.insert(shell.end(), argv.begin(), argv.end());
    return Spawn(shell, (dir_ / "command.out").string(), (dir_ / "command.err").string());
  }
  // Waits for a command StartInFolder started: its exit status (128 + the
  // signal that ended it, as a shell tells it; -1 when it did not start)
  // and what it wrote.
  int FinishCommand(pid_t pid, std::string& out, std::string& err) const {
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -1;
    out = ReadFile(dir_ / "command.out");
    err = ReadFile(dir_ / "command.err");
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // What a command (a tool such as vxlink) wrote on its standard output.
  std::string CommandOutput(const std::vector<std::string>& argv) const { return Output(argv); }
  // vxlink history of a radio from vx27's record.
  std::string History(const std::string& serial) const {
    return Output({std::string(VX_BINARY_DIR) + "/tools/vxlink/vxlink", "--record", (dir_ / "VXTOOL.DB").string(),
                   "history", serial});
  }
  void SwapRadio() const {
    if (radioPid_ > 0) kill(radioPid_, SIGUSR1);
  }
  // The adapter pulled out and plugged back with another radio on it
  // (radiosim started with --link keeps the device path).
  void PullAdapterForAnotherRadio() const {
    if (radioPid_ > 0) kill(radioPid_, SIGUSR2);
  }

  // radiosim's process: its signals swap radios (SIGUSR1), pull the adapter (SIGUSR2)
  // and make faults (SIGRTMIN + 1).
  pid_t RadioPid() const { return radioPid_; }

  // A first start opens the computer setup; F10 leaves it, any key the
  // sign-on. False at the first screen that did not come.
  bool ToMainMenu() const {
    return WaitForText("CONFIGURE COMPUTER") && PressUntil("F10", "Press Any Key To Continue") &&
           PressUntil("Space", "MAIN MENU");
  }
  // Service, alignment, low port.
  // From the main menu, out of the program as the technician leaves it.
  bool ExitFromTheMainMenu() const {
    if (!PressUntil("F10", "Press F10 to Exit to DOS")) return false;
    // The last key may be dropped too: again while the question stays.
    for (int i = 0; i < 5; ++i) {
      Keys({"F10"});
      if (WaitForProgramEnd(nullptr, 5000)) return true;
      if (Screen().find("Press F10 to Exit to DOS") == std::string::npos) return WaitForProgramEnd();
    }
    return false;
  }
  bool ToTheLowPortScreen() const {
    return ToMainMenu() && PressUntil("F2", "SERVICE MENU") && PressUntil("F2", "ALIGNMENT MENU") &&
           PressUntil("F4", "TRANSMITTER OFF");
  }
  // The low-port screen, then F6: the radio transmits.
  bool KeyedOnTheLowPortScreen() const {
    if (!ToTheLowPortScreen()) return false;
    // Keys typed while the screen still sets the radio up are dropped (the
    // type-ahead is emptied before each wait): F6 again until it is taken.
    bool keyed = false;
    for (int i = 0; i < 5 && !keyed; ++i) {
      Keys({"F6"});
      keyed = WaitForText("TRANSMITTER ON", 3000);
    }
    return keyed && WaitForLog("radiosim: transmitter on");
  }

  // radiosim stopped, its log then says: the last keying is a de-key, a
  // reset follows it, the radio was left de-keyed at 1200; and the record
  // has every keying closed, with its length.
  void ExpectRadioLeftSafe() {
    ASSERT_TRUE(StopRadio());
    const std::string log = RadioLog();
    EXPECT_EQ(LastOf(log, {"radiosim: transmitter on", "radiosim: transmitter off"}), "radiosim: transmitter off")
        << log;
    EXPECT_EQ(LastOf(log, {"radiosim: transmitter o", "radiosim: reset"}),
              "radiosim: reset, back to 1200 bits per second")
        << "no reset after the de-key\n" << log;
    EXPECT_NE(log.find("radio left with the transmitter off, 1200 bits per second, running"), std::string::npos)
        << log;
    const std::string history = History(FactorySerial(RadioModel::Vx27));
    EXPECT_NE(history.find(" keyed on, off "), std::string::npos) << history;
    EXPECT_EQ(history.find("off not recorded"), std::string::npos) << history;
  }

  // vx27 in the pane, on radiosim's line; the shell around it writes vx27's
  // exit status (128 + the signal for a signal) into a file when it ends.
  // The test set's address, from radiosim's log line that tells it ("" before).
  std::string TestSetAddress() const {
    const std::string log = RadioLog();
    const size_t at = log.find("TCPIP::");
    return at == std::string::npos ? "" : log.substr(at, log.find('\n', at) - at);
  }
  // The shipped VX27 plan in the folder, keyed on the frequencies given (a
  // TOML list) instead of the model's, so that a bench test is short.
  void WritePlanKeyedOn(const std::string& frequencies) const {
    std::ifstream in(std::filesystem::path(VX_BINARY_DIR) / "data" / "VX27.PLAN.TOML");
    std::ofstream out(dir_ / "VX27.PLAN.TOML");
    std::string line;
    while (std::getline(in, line)) {
      out << line << "\n";
      if (line.starts_with("[bench_test]")) out << "frequencies_mhz = " << frequencies << "\n";
    }
  }
  bool StartProgram(const std::vector<std::string>& options = {}) {
    std::string more;
    for (const std::string& o : options) more += " '" + o + "'";
    const std::string command = "cd '" + dir_.string() + "' && '" + VX_BINARY_DIR + "/vx27' --com1 " + port_ + more +
                                "; echo $? > vx27.status";
    if (Run({"tmux", "-L", socket_, "-f", "/dev/null", "new-session", "-d", "-s", "vx", "-x", "80", "-y", "25",
             command}) != 0) {
      return false;
    }
    return WaitUntil([&] { return (programPid_ = ProgramPid()) > 0; });
  }
  // tmux key names: "F6", "Up", "Space", "Escape", or text.
  void Keys(std::initializer_list<std::string> keys) const {
    std::vector<std::string> argv = {"tmux", "-L", socket_, "send-keys", "-t", "vx"};
    argv.insert(argv.end(), keys.begin(), keys.end());
    Run(argv);
  }
  // The program empties the type-ahead before each key wait, and a screen
  // can show before its wait begins, so a key typed as soon as the screen
  // shows may be dropped: the key again, while the screen stays as it was
  // (or while it still shows stillShowing, where other parts of it change),
  // until text shows.
  bool PressUntil(const std::string& key, const std::string& text, const std::string& stillShowing = "",
                  int deadlineMs = kDefaultDeadlineMs) const {
    const auto deadline = Clock::now() + std::chrono::milliseconds(deadlineMs);
    for (;;) {
      const std::string before = Screen();
      Keys({key});
      const bool moved = WaitUntil([&] {
        const std::string now = Screen();
        return now.find(text) != std::string::npos ||
               (stillShowing.empty() ? now != before : now.find(stillShowing) == std::string::npos);
      }, 5000);
      if (moved) break;
      if (Clock::now() >= deadline) return false;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return WaitForText(text, static_cast<int>(std::max<long long>(left, 0)));
  }
  std::string Screen() const { return Output({"tmux", "-L", socket_, "capture-pane", "-p", "-t", "vx"}); }
  // The pane's cursor row, 1 to 25 (0 when tmux does not answer).
  int CursorRow() const {
    return std::atoi(Output({"tmux", "-L", socket_, "display-message", "-p", "-t", "vx", "#{cursor_y}"}).c_str()) + 1;
  }
  // The row of the screen that holds text, 1 to 25 (0 when none does).
  int RowOf(const std::string& text) const {
    std::istringstream in(Screen());
    std::string line;
    for (int row = 1; std::getline(in, line); ++row) {
      if (line.find(text) != std::string::npos) return row;
    }
    return 0;
  }
  // Tab until the cursor is in the field on the row of label; false when it
  // does not get there.
  bool TabToFieldOf(const std::string& label) const {
    const int row = RowOf(label);
    for (int tabs = 0; row > 0 && tabs < 12; ++tabs) {
      const int before = CursorRow();
      if (before == row) return true;
      Keys({"Tab"});
      WaitUntil([&] { return CursorRow() != before; }, 3000);
    }
    return row > 0 && CursorRow() == row;
  }
  bool WaitForText(const std::string& text, int deadlineMs = kDefaultDeadlineMs) const {
    return WaitUntil([&] { return Screen().find(text) != std::string::npos; }, deadlineMs);
  }
  // The first of texts that shows, or "" when none did by the deadline.
  std::string WaitForAnyText(std::initializer_list<const char*> texts, int deadlineMs = kDefaultDeadlineMs) const {
    std::string found;
    WaitUntil(
        [&] {
          const std::string screen = Screen();
          for (const char* t : texts) {
            if (screen.find(t) != std::string::npos) {
              found = t;
              return true;
            }
          }
          return false;
        },
        deadlineMs);
    return found;
  }
  bool WaitForLog(const std::string& text, int deadlineMs = kDefaultDeadlineMs) const {
    return WaitUntil([&] { return RadioLog().find(text) != std::string::npos; }, deadlineMs);
  }
  // How many times text holds what.
  static size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
  }
  // Until the radio's log holds text n times.
  bool WaitForLogCount(const std::string& text, size_t n, int deadlineMs = kDefaultDeadlineMs) const {
    return WaitUntil([&] { return Count(RadioLog(), text) >= n; }, deadlineMs);
  }
  // Until the last line of the radio's log that holds one of texts is want.
  bool WaitForLastOfLog(std::initializer_list<const char*> texts, const std::string& want,
                        int deadlineMs = kDefaultDeadlineMs) const {
    return WaitUntil([&] { return LastOf(RadioLog(), texts) == want; }, deadlineMs, 5);
  }

  // Never a pid of 0 or below: that would signal a whole group or every process.
  void Signal(int sig) const {
    if (programPid_ > 0) kill(programPid_, sig);
  }
  // The pane and its session gone, as when the window is closed.
  void KillSession() const { Run({"tmux", "-L", socket_, "kill-session", "-t", "vx"}); }
  // Waits for vx27 to end; its run time after the last Mark() in *ms.
  bool WaitForProgramEnd(double* ms = nullptr, int deadlineMs = kDefaultDeadlineMs) const {
    const bool ended = WaitUntil([&] { return Ended(programPid_); }, deadlineMs, 2);
    if (ms != nullptr) *ms = std::chrono::duration<double, std::milli>(Clock::now() - mark_).count();
    return ended;
  }
  // Until no guardian of a vx27 run in this folder is left.
  bool WaitForGuardianEnd(int deadlineMs = kDefaultDeadlineMs) const {
    return WaitUntil([&] { return !GuardianRunning(); }, deadlineMs);
  }
  void Mark() { mark_ = Clock::now(); }
  double MsSinceMark() const { return std::chrono::duration<double, std::milli>(Clock::now() - mark_).count(); }
  // What the shell wrote: vx27's exit status, or "" when the shell went too.
  std::string ProgramStatus() const {
    std::string status;
    WaitUntil([&] { return !(status = FirstLine(dir_ / "vx27.status")).empty(); });
    return status;
  }

  // The last line of the radio's log that contains one of the texts.
  static std::string LastOf(const std::string& log, std::initializer_list<const char*> texts) {
    std::istringstream in(log);
    std::string line, last;
    while (std::getline(in, line)) {
      for (const char* t : texts) {
        if (line.find(t) != std::string::npos) last = line;
      }
    }
    return last;
  }

 private:
  static int& Count() {
    static int n = 0;
    return n;
  }
  template <typename F>
  static bool WaitUntil(F done, int deadlineMs = kDefaultDeadlineMs, int pollMs = 20) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(deadlineMs);
    for (;;) {
      if (done()) return true;
      if (Clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
    }
  }
  static pid_t Spawn(const std::vector<std::string>& argv, const std::string& out, const std::string& err) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (!out.empty()) posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!err.empty()) posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }
  static int Run(const std::vector<std::string>& argv) {
    const pid_t pid = Spawn(argv, "/dev/null", "/dev/null");
    if (pid <= 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Output(const std::vector<std::string>& argv) const {
    const std::string file = (dir_ / "capture.txt").string();
    const pid_t pid = Spawn(argv, file, "/dev/null");
    if (pid <= 0) return "";
    waitpid(pid, nullptr, 0);
    return ReadFile(file);
  }
  static std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The last 120 lines of a file.
  static std::string Tail(const std::filesystem::path& path) {
    std::istringstream in(ReadFile(path));
    std::deque<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      lines.push_back(line);
      if (lines.size() > 120) lines.pop_front();
    }
    std::string tail;
    for (const std::string& line : lines) tail += line + "\n";
    return tail;
  }
  static std::string FirstLine(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
  }
  // The guardians of the programs run in this folder that are still running.
  std::vector<pid_t> Guardians() const {
    std::vector<pid_t> found;
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
      std::error_code ec;
      const std::string stat = ReadFile(e.path() / "stat");
      if (stat.find("(vx-guardian) ") == std::string::npos || stat.find(" Z ") != std::string::npos) continue;
      if (std::filesystem::read_symlink(e.path() / "cwd", ec) == dir_) {
        found.push_back(static_cast<pid_t>(std::atoi(e.path().filename().c_str())));
      }
    }
    return found;
  }
  bool GuardianRunning() const { return !Guardians().empty(); }
  // Gone, or a zombie: a program whose shell went first (the window closed)
  // is left to a process 1 that need not reap it.
  static bool Ended(pid_t pid) {
    if (kill(pid, 0) != 0) return true;
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
  }
  // The program started and has not ended (its guardian holds the line
  // as long as it runs).
  bool ProgramRunning() const { return programPid_ > 0 && !Ended(programPid_); }
  // Some process other than radiosim has the radio's line open.
  bool LineHeldByOthers() const {
    std::error_code error;
    const std::filesystem::path line = std::filesystem::canonical(port_, error);
    if (error) return false;
    for (const auto& p : std::filesystem::directory_iterator("/proc", error)) {
      const std::string name = p.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos || std::stoi(name) == radioPid_) continue;
      std::error_code ignored;
      for (const auto& fd : std::filesystem::directory_iterator(p.path() / "fd", ignored)) {
        if (std::filesystem::read_symlink(fd.path(), ignored) == line) return true;
      }
    }
    return false;
  }
  // The pane's shell's child: vx27.
  pid_t ProgramPid() const {
    const std::string text = Output({"tmux", "-L", socket_, "display-message", "-p", "-t", "vx", "#{pane_pid}"});
    const pid_t shell = static_cast<pid_t>(std::atoi(text.c_str()));
    if (shell <= 0) return -1;
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
      const std::string name = e.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::string stat = ReadFile(e.path() / "stat");
      const size_t close = stat.rfind(')');
      if (close == std::string::npos || stat.find("(vx27)") == std::string::npos) continue;
      std::istringstream rest(stat.substr(close + 2));
      char state = 0;
      int ppid = 0;
      rest >> state >> ppid;
      if (ppid == shell) return static_cast<pid_t>(std::stoi(name));
    }
    return -1;
  }

  std::filesystem::path dir_;
  std::string socket_;
  std::string port_;
  pid_t radioPid_ = -1;
  pid_t programPid_ = -1;
  Clock::time_point mark_ = Clock::now();
};
