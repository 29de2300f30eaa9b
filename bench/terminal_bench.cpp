// What the program costs on a real terminal: it runs vx27 on a pseudo-
// terminal of 80 x 25 in a scratch directory with a valid configuration file,
// against radiosim, reads back everything it writes into a model of the
// terminal, and prints for a few typical updates the bytes sent, the cells
// that changed and the attribute settings among the bytes:
//   - the sign-on screen drawn on a blank terminal, the main menu after it,
//   - one status message (F3, a key the main menu does not define),
//   - a menu move (main menu to service menu),
//   - a value step on the low-port alignment screen (Up),
//   - keying (F6) and the value written, each second of the transmitter
//     time-out's countdown (nothing shows it), a value step while keyed,
//   - the whole screen drawn again after a window size change;
// and the CPU used while the main menu waits, the bytes written meanwhile
// and the peak resident memory (VmHWM) by then.
// With a second program (the build before a change), each figure of that
// one too and the ratio of the two, measured in one run.
// Usage: terminal_bench [path-to-vx27 [baseline-vx27]] [--term TERM]
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ansi_screen.h"
#include "platform/posix/terminal_capabilities.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kIdleCpuTargetPercent = 1.0;
constexpr size_t kStatusBytesTarget = 200;
constexpr long kPeakMemoryTargetKiB = 8 * 1024;
constexpr int kIdleSeconds = 5;
// An update is what the program writes until it is quiet this long.
constexpr int kQuietMs = 250;
// The radio's work may come before an update is drawn.
constexpr int kFirstByteMs = 3000;

// The 211-byte configuration record: the colour scheme, three blank paths,
// COM1, the auxiliary setting 2, American English.
std::vector<uint8_t> ConfigurationRecord() {
  std::vector<uint8_t> rec(211, 0);
  const uint8_t colours[] = {15, 12, 14, 11, 15, 15, 15, 1};
  std::memcpy(&rec[2], colours, sizeof colours);
  for (size_t at : {10u, 75u, 140u}) {
    rec[at] = 64;
    std::memset(&rec[at + 1], ' ', 64);
  }
  rec[205] = 1;
  rec[207] = 2;
  rec[209] = 1;
  return rec;
}

// User plus system CPU time of the process in clock ticks, or -1.
long CpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = all.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(all.substr(close + 2));
  std::string field;
  long utime = -1, stime = -1;
  // Fields after the command name start at field 3 (state); utime is 14, stime 15.
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::atol(field.c_str());
    if (i == 15) stime = std::atol(field.c_str());
  }
  return utime < 0 || stime < 0 ? -1 : utime + stime;
}

// CPU time on the processor in nanoseconds from the scheduler, or -1.
long long CpuNanos(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  long long ns = -1;
  if (!(in >> ns)) return -1;
  return ns;
}

long StatusKiB(pid_t pid, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key + ":", 0) == 0) return std::atol(line.c_str() + key.size() + 1);
  }
  return -1;
}

const char* Verdict(bool met) { return met ? "target met" : "OVER TARGET"; }

// Cells that look different (a blank's foreground does not show).
int CellsChanged(const AnsiScreen& a, const std::vector<AnsiScreen::Cell>& before) {
  const auto visible = [](AnsiScreen::Cell c) {
    if (c.glyph == U' ' && !c.reverse && !c.underline) c.foreground = -1, c.bold = c.blink = false;
    return c;
  };
  int n = 0;
  for (int r = 0; r < a.Rows(); ++r) {
    for (int c = 0; c < a.Cols(); ++c) {
      if (visible(a.At(r, c)) != visible(before[static_cast<size_t>(r * a.Cols() + c)])) ++n;
    }
  }
  return n;
}

std::vector<AnsiScreen::Cell> Snapshot(const AnsiScreen& a) {
  std::vector<AnsiScreen::Cell> cells;
  for (int r = 0; r < a.Rows(); ++r) {
    for (int c = 0; c < a.Cols(); ++c) cells.push_back(a.At(r, c));
  }
  return cells;
}

struct Figure {
  size_t bytes = 0;
  int cells = 0;
  int attributeSettings = 0;
  bool measured = false;
};

// The radio: radiosim on a pseudo-terminal of its own.
class Radio {
 public:
  bool Start() {
    int out[2];
    if (pipe(out) != 0) return false;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 2);
      const std::string sim = std::string(VX_BINARY_DIR) + "/tools/radiosim/radiosim";
      execl(sim.c_str(), sim.c_str(), "--model", "vx27", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    char c = 0;
    while (read(out[0], &c, 1) == 1 && c != '\n') line_.push_back(c);
    close(out[0]);
    return !line_.empty();
  }
  ~Radio() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& Line() const { return line_; }

 private:
  pid_t pid_ = -1;
  std::string line_;
};

class Session {
 public:
  Session(const std::string& program, const std::string& term, const std::string& dir, bool bce)
      : screen_(25, 80, bce) {
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    if (!radio_.Start()) return;
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
      if (chdir(dir.c_str()) != 0) _exit(126);
      setenv("TERM", term.c_str(), 1);
      execl(program.c_str(), program.c_str(), "--com1", radio_.Line().c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Session() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    Read(200, 2000);
    int status = 0;
    for (int i = 0; i < 100 && waitpid(pid_, &status, WNOHANG) == 0; ++i) usleep(20000);
    if (waitpid(pid_, &status, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
    close(master_);
  }
  bool Running() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }

  // Reads output until none came for quietMs (or maxMs passed), waiting up
  // to firstMs for the first.
  std::string Read(int quietMs, int maxMs = 10000, int firstMs = -1) {
    std::string got;
    const auto end = Clock::now() + std::chrono::milliseconds(maxMs);
    while (Clock::now() < end) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, got.empty() && firstMs >= 0 ? firstMs : quietMs) <= 0) break;
      char buf[4096];
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
      screen_.Feed(std::string_view(buf, static_cast<size_t>(n)));
    }
    return got;
  }
  // Reads output until the screen shows text, then until quiet.
  bool ReadUntil(const std::string& text, std::string& got, int maxMs = 15000) {
    const auto end = Clock::now() + std::chrono::milliseconds(maxMs);
    while (screen_.Text().find(text) == std::string::npos) {
      if (Clock::now() >= end) return false;
      got += Read(50, 50);
    }
    got += Read(kQuietMs);
    return true;
  }
  void Type(const std::string& keys) { [[maybe_unused]] const ssize_t n = write(master_, keys.data(), keys.size()); }
  void Resize(int rows, int cols) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ioctl(master_, TIOCSWINSZ, &ws);
  }
  bool Shows(const std::string& text) const { return screen_.Text().find(text) != std::string::npos; }

  // One update: the keys (or action), then what came until it was quiet (and
  // showed text, when given).
  Figure Measure(const std::function<void()>& act, const std::string& text = "", bool fromBlank = false) {
    const auto before = fromBlank ? std::vector<AnsiScreen::Cell>(static_cast<size_t>(screen_.Rows() * screen_.Cols()))
                                  : Snapshot(screen_);
    const int settings = screen_.AttributeSettings();
    std::string got;
    act();
    Figure f;
    f.measured = text.empty() ? !(got = Read(kQuietMs, 10000, kFirstByteMs)).empty() : ReadUntil(text, got);
    f.bytes = got.size();
    f.cells = CellsChanged(screen_, before);
    f.attributeSettings = screen_.AttributeSettings() - settings;
    return f;
  }
  const AnsiScreen& Screen() const { return screen_; }

 private:
  Radio radio_;
  pid_t pid_ = -1;
  int master_ = -1;
  AnsiScreen screen_;
};

const char* const kUpdates[] = {"sign-on screen on a blank terminal",
                                "main menu after the sign-on",
                                "one status message (F3)",
                                "menu move (main to service menu)",
                                "low-port value step (Up)",
                                "keying (F6), 2 s",
                                "countdown, each second keyed",
                                "low-port value step keyed (Up)",
                                "whole screen after a size change"};

struct Run {
  std::map<std::string, Figure> figures;
  double idleTickPercent = -1, idleNanoPercent = -1;
  size_t idleBytes = 0;
  long peakKiB = -1;
  std::vector<std::string> unknown;
};

// The median update among several of the same kind.
Figure Median(std::vector<Figure> v) {
  if (v.empty()) return {};
  std::sort(v.begin(), v.end(), [](const Figure& a, const Figure& b) { return a.bytes < b.bytes; });
  return v[v.size() / 2];
}

bool RunProgram(const std::string& program, const std::string& term, const std::string& dir, bool bce, bool idle, Run& run) {
  Session s(program, term, dir, bce);
  if (!s.Running()) return false;
  std::string got;
  const auto fail = [&](const char* what) {
    std::fprintf(stderr, "terminal_bench: %s: %s did not appear\n", program.c_str(), what);
    return false;
  };
  Figure f = s.Measure([] {}, "Press Any Key");
  if (!f.measured) return fail("the sign-on screen");
  run.figures[kUpdates[0]] = f;
  f = s.Measure([&] { s.Type("\r"); }, "MAIN MENU");
  if (!f.measured) return fail("the main menu");
  run.figures[kUpdates[1]] = f;

  if (idle) {
    const long t0 = CpuTicks(s.Pid());
    const long long n0 = CpuNanos(s.Pid());
    const auto start = Clock::now();
    while (Clock::now() - start < std::chrono::seconds(kIdleSeconds)) run.idleBytes += s.Read(100, 100).size();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const long t1 = CpuTicks(s.Pid());
    const long long n1 = CpuNanos(s.Pid());
    if (t0 >= 0 && t1 >= 0) run.idleTickPercent = 100.0 * static_cast<double>(t1 - t0) / static_cast<double>(sysconf(_SC_CLK_TCK)) / seconds;
    if (n0 >= 0 && n1 >= 0) run.idleNanoPercent = 100.0 * static_cast<double>(n1 - n0) / 1e9 / seconds;
    run.peakKiB = StatusKiB(s.Pid(), "VmHWM");
  }

  run.figures[kUpdates[2]] = s.Measure([&] { s.Type("\x1bOR"); }, "Key Not Defined");
  run.figures[kUpdates[3]] = s.Measure([&] { s.Type("\x1bOQ"); }, "SERVICE MENU");
  // The alignment menu asks first that the radio be connected, at times.
  s.Type("\x1bOQ");
  if (!s.ReadUntil("ALIGNMENT MENU", got, 4000)) {
    s.Type("\x1bOQ");
    if (!s.ReadUntil("ALIGNMENT MENU", got)) return fail("the alignment menu");
  }
  s.Type("\x1bOS");
  if (!s.ReadUntil("TRANSMITTER OFF", got)) return fail("the low-port screen");
  got += s.Read(1000);
  std::vector<Figure> steps;
  for (int i = 0; i < 5; ++i) steps.push_back(s.Measure([&] { s.Type(i % 2 == 0 ? "\x1b[A" : "\x1b[B"); }));
  run.figures[kUpdates[4]] = Median(steps);

  // What keying shows comes in steps: the transmitter line, then the value
  // written to the radio.
  f = s.Measure([&] { s.Type("\x1b[17~"); }, "TRANSMITTER ON");
  if (!f.measured) return fail("the transmitter keyed");
  got.clear();
  const Figure rest = s.Measure([&] { got = s.Read(2000, 2000); });
  f.bytes += got.size();
  f.cells += rest.cells;
  f.attributeSettings += rest.attributeSettings;
  run.figures[kUpdates[5]] = f;
  // The time-out counts down unseen: nothing should be sent.
  constexpr int kCountdownSeconds = 3;
  got.clear();
  f = s.Measure([&] { got = s.Read(kCountdownSeconds * 1000, kCountdownSeconds * 1000); });
  f.bytes = got.size() / kCountdownSeconds;
  f.measured = true;
  run.figures[kUpdates[6]] = f;
  steps.clear();
  for (int i = 0; i < 3; ++i) steps.push_back(s.Measure([&] { s.Type(i % 2 == 0 ? "\x1b[A" : "\x1b[B"); }));
  run.figures[kUpdates[7]] = Median(steps);
  // Keys typed while the screen works with the radio are dropped: F6 until taken.
  bool dekeyed = false;
  for (int i = 0; i < 5 && !dekeyed; ++i) {
    s.Type("\x1b[17~");
    dekeyed = s.ReadUntil("TRANSMITTER OFF", got, 3000);
  }
  if (!dekeyed) return fail("the transmitter de-keyed");

  s.Resize(25, 81);
  got += s.Read(kQuietMs);
  run.figures[kUpdates[8]] = s.Measure([&] { s.Resize(25, 80); }, "", true);
  run.unknown = s.Screen().Unknown();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> programs;
  std::string term = "xterm-256color";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--term") == 0 && i + 1 < argc) {
      term = argv[++i];
    } else {
      programs.push_back(std::filesystem::absolute(argv[i]).string());
    }
  }
  if (programs.empty()) programs.push_back(std::string(VX_BINARY_DIR) + "/vx27");
  for (const std::string& program : programs) {
    if (access(program.c_str(), X_OK) != 0) {
      std::fprintf(stderr, "terminal_bench: cannot run %s: %s\n", program.c_str(), std::strerror(errno));
      return 2;
    }
  }
  std::string error;
  const int null = open("/dev/null", O_WRONLY);
  const auto caps = TerminalCapabilities::Load(term.c_str(), null, &error);
  if (caps == nullptr) {
    std::fprintf(stderr, "terminal_bench: %s %s\n", term.c_str(), error.c_str());
    return 2;
  }
  char pattern[] = "/tmp/vx-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    std::perror("terminal_bench: scratch directory");
    return 2;
  }
  const std::string dir = pattern;
  {
    const std::vector<uint8_t> rec = ConfigurationRecord();
    std::ofstream(dir + "/VX27.CFG", std::ios::binary).write(reinterpret_cast<const char*>(rec.data()), static_cast<std::streamsize>(rec.size()));
    for (const char* f : {"VX27.MDF", "VX27.HLP"}) {
      std::filesystem::copy_file(std::filesystem::path(VX_BINARY_DIR) / "data" / f, std::filesystem::path(dir) / f);
    }
  }

  std::vector<Run> runs(programs.size());
  int failures = 0;
  for (size_t i = 0; i < programs.size(); ++i) {
    std::filesystem::remove(std::filesystem::path(dir) / "VXTOOL.DB");
    if (!RunProgram(programs[i], term, dir, caps->Flag("bce"), true, runs[i])) ++failures;
  }

  std::printf("terminal_bench: %s on an 80 x 25 %s pseudo-terminal against radiosim\n", programs[0].c_str(), term.c_str());
  if (programs.size() > 1) std::printf("  baseline: %s\n", programs[1].c_str());
  std::printf("  %-38s %7s %7s %9s %9s", "update", "bytes", "cells", "bytes per", "attribute");
  if (programs.size() > 1) std::printf(" %9s %9s %7s", "baseline", "baseline", "ratio");
  std::printf("\n  %-38s %7s %7s %9s %9s", "", "", "changed", "cell", "settings");
  if (programs.size() > 1) std::printf(" %9s %9s %7s", "bytes", "settings", "bytes");
  std::printf("\n");
  for (const char* name : kUpdates) {
    const Figure& f = runs[0].figures[name];
    std::printf("  %-38s %7zu %7d %9.2f %9d", name, f.bytes, f.cells, f.cells > 0 ? static_cast<double>(f.bytes) / f.cells : 0.0,
                f.attributeSettings);
    if (programs.size() > 1) {
      const Figure& b = runs[1].figures[name];
      std::printf(" %9zu %9d %7.3f", b.bytes, b.attributeSettings, b.bytes > 0 ? static_cast<double>(f.bytes) / static_cast<double>(b.bytes) : 0.0);
    }
    std::printf("%s\n", f.measured ? "" : "   (not measured)");
  }
  Run& r = runs[0];
  const size_t status = r.figures[kUpdates[2]].bytes;
  std::printf("  main menu waiting %d s:      CPU %.2f %% of one core (/proc stat ticks), %.3f %% (scheduler) - %s (< %.0f %%)\n",
              kIdleSeconds, r.idleTickPercent, r.idleNanoPercent, Verdict(r.idleTickPercent >= 0 && r.idleTickPercent < kIdleCpuTargetPercent),
              kIdleCpuTargetPercent);
  std::printf("  written while waiting:      %zu bytes\n", r.idleBytes);
  std::printf("  one status message (F3):    %zu bytes - %s (< %zu)\n", status, Verdict(status > 0 && status < kStatusBytesTarget),
              kStatusBytesTarget);
  std::printf("  peak resident memory:       %ld KiB - %s (< %ld KiB)", r.peakKiB, Verdict(r.peakKiB > 0 && r.peakKiB < kPeakMemoryTargetKiB),
              kPeakMemoryTargetKiB);
  if (runs.size() > 1) std::printf("; baseline %ld KiB", runs[1].peakKiB);
  std::printf("\n");
  for (size_t i = 0; i < runs.size(); ++i) {
    if (!runs[i].unknown.empty()) {
      std::printf("  (%s sent %zu sequences the terminal model does not know, first %s: the cell counts may be off)\n",
                  programs[i].c_str(), runs[i].unknown.size(), runs[i].unknown.front().c_str());
    }
  }
  std::filesystem::remove_all(dir);
  return failures == 0 ? 0 : 1;
}
