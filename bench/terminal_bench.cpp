// What the program costs on a real terminal: it runs vx27 on a pseudo-
// terminal of 80 x 25 (TERM=xterm-256color) in a scratch directory with a
// valid configuration file, and prints
//   - the bytes written to draw the sign-on screen and the main menu,
//   - the CPU used while the main menu waits (percent of one core),
//   - the bytes written meanwhile (nothing should be redrawn),
//   - the bytes written to show one status message (F3, a key the main
//     menu does not define),
//   - the peak resident memory (VmHWM).
// Usage: terminal_bench [path-to-vx27]
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kIdleCpuTargetPercent = 1.0;
constexpr size_t kStatusBytesTarget = 200;
constexpr long kPeakMemoryTargetKiB = 8 * 1024;
constexpr int kIdleSeconds = 5;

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

class Terminal {
 public:
  explicit Terminal(int master) : master_(master) {}

  // Reads output until none came for quietMs (or maxMs passed); returns it.
  std::string ReadUntilQuiet(int quietMs, int maxMs = 10000) {
    std::string got;
    const auto end = Clock::now() + std::chrono::milliseconds(maxMs);
    while (Clock::now() < end) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, quietMs) <= 0) break;
      char buf[4096];
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }

  // Reads output until it contains text; false when it did not come.
  bool ReadUntil(const std::string& text, std::string& got, int maxMs = 10000) {
    const auto end = Clock::now() + std::chrono::milliseconds(maxMs);
    while (got.find(text) == std::string::npos) {
      if (Clock::now() >= end) return false;
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      char buf[4096];
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) return false;
      got.append(buf, static_cast<size_t>(n));
    }
    return true;
  }

  void Type(const std::string& keys) { [[maybe_unused]] const ssize_t n = write(master_, keys.data(), keys.size()); }

 private:
  int master_;
};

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

}  // namespace

int main(int argc, char** argv) {
  const std::string program = argc > 1 ? argv[1] : std::string(VX_BINARY_DIR) + "/vx27";
  if (access(program.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "terminal_bench: cannot run %s: %s\n", program.c_str(), std::strerror(errno));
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
  }

  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) {
    std::perror("terminal_bench: forkpty");
    return 2;
  }
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    setenv("TERM", "xterm-256color", 1);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }

  Terminal term(master);
  int failures = 0;
  std::string signOn;
  if (!term.ReadUntil("Press Any Key", signOn)) {
    std::fprintf(stderr, "terminal_bench: the sign-on screen did not appear\n");
    failures = 1;
  }
  signOn += term.ReadUntilQuiet(300);

  std::string menu;
  term.Type("\r");
  if (failures == 0 && !term.ReadUntil("MAIN MENU", menu)) {
    std::fprintf(stderr, "terminal_bench: the main menu did not appear\n");
    failures = 1;
  }
  menu += term.ReadUntilQuiet(300);

  long idleTicks = -1;
  long long idleNanos = -1;
  size_t idleBytes = 0;
  std::string status;
  if (failures == 0) {
    const long t0 = CpuTicks(pid);
    const long long n0 = CpuNanos(pid);
    const auto start = Clock::now();
    while (Clock::now() - start < std::chrono::seconds(kIdleSeconds)) idleBytes += term.ReadUntilQuiet(100, 100).size();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const long t1 = CpuTicks(pid);
    const long long n1 = CpuNanos(pid);
    if (t0 >= 0 && t1 >= 0) idleTicks = t1 - t0;
    if (n0 >= 0 && n1 >= 0) idleNanos = n1 - n0;
    const double tickPercent = idleTicks < 0 ? -1 : 100.0 * static_cast<double>(idleTicks) / static_cast<double>(sysconf(_SC_CLK_TCK)) / seconds;
    const double nanoPercent = idleNanos < 0 ? -1 : 100.0 * static_cast<double>(idleNanos) / 1e9 / seconds;

    term.Type("\x1bOR");  // F3
    status = term.ReadUntilQuiet(300);
    const long peak = StatusKiB(pid, "VmHWM");

    std::printf("terminal_bench: %s on an 80 x 25 xterm-256color pseudo-terminal\n", program.c_str());
    std::printf("  sign-on screen drawn:       %zu bytes\n", signOn.size());
    std::printf("  main menu drawn:            %zu bytes\n", menu.size());
    std::printf("  main menu waiting %d s:      CPU %.2f %% of one core (/proc stat ticks), %.3f %% (scheduler) - %s (< %.0f %%)\n",
                kIdleSeconds, tickPercent, nanoPercent, Verdict(tickPercent >= 0 && tickPercent < kIdleCpuTargetPercent),
                kIdleCpuTargetPercent);
    std::printf("  written while waiting:      %zu bytes\n", idleBytes);
    std::printf("  one status message (F3):    %zu bytes - %s (< %zu)\n", status.size(),
                Verdict(!status.empty() && status.size() < kStatusBytesTarget), kStatusBytesTarget);
    std::printf("  peak resident memory:       %ld KiB - %s (< %ld KiB)\n", peak, Verdict(peak > 0 && peak < kPeakMemoryTargetKiB),
                kPeakMemoryTargetKiB);
    if (status.find("Key Not Defined") == std::string::npos) std::printf("  (the status text did not appear in the output)\n");
  }

  kill(pid, SIGTERM);
  term.ReadUntilQuiet(200, 2000);
  int wstatus = 0;
  for (int i = 0; i < 100 && waitpid(pid, &wstatus, WNOHANG) == 0; ++i) usleep(20000);
  if (waitpid(pid, &wstatus, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &wstatus, 0);
  }
  close(master);
  std::filesystem::remove_all(dir);
  return failures == 0 ? 0 : 1;
}
