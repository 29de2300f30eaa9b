// The real vx27 on a pseudo-terminal against radiosim, driven at random:
// keys, window sizes (too small ones too), radio faults, the device lost and
// back (radiosim ended and started again on its memory: the same radio at
// power-on), the adapter pulled out and plugged back with another radio, a
// radio swapped on the line (off it for over a second first, as by hand;
// every radio put on the line has a serial number of its own), and
// at the end of every run a signal (KILL, the crashes and every request to
// end) or the program's own exit. After each run, once vx27 and its guardian
// are gone, radiosim is stopped and the radio on the line is checked: every
// block whole or as it was, every byte outside what the screens edit as it
// was when that radio came on the line, the transmitter off, the radio reset
// at 1200. A program that does not end within its time after the signal, or
// a guardian that does not, is a hang.
//
//   process_monkey --seconds N [--seed S] [--bin DIR]
//
// The last line gives the figures; the exit code is 0 only when no byte was
// harmed, no run ended keyed or unreset and nothing hung.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "radio_harm.h"
#include "sim/sim_radio.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// What the terminal sends for the keys the program knows (xterm).
constexpr const char* kKeys[] = {"\x1bOP",   "\x1bOQ",   "\x1bOR",   "\x1bOS",   "\x1b[15~", "\x1b[17~", "\x1b[18~",
                                 "\x1b[19~", "\x1b[20~", "\x1b[21~", "\x1b[A",   "\x1b[B",   "\x1b[C",   "\x1b[D",
                                 "\r",       "\t",       "\x1b[Z",   "\x1b[5~",  "\x1b[6~",  "1",        "5",
                                 "8",        "2",        "A",        " ",        "\x7f"};
// F2, F4 and F6 the most (down to the low-port screen, keyed), F10 out again.
constexpr int kKeyWeights[] = {2, 7, 3, 6, 3, 6, 2, 3, 2, 5, 4, 4, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
constexpr int kEndSignals[] = {SIGKILL, SIGKILL, SIGKILL, SIGSEGV, SIGABRT, SIGTERM, SIGHUP, SIGINT,
                               SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGPIPE};
constexpr const char* kFaultKinds[] = {"corrupt", "parity", "framing", "truncate", "nak",   "noreply", "drop-echo",
                                       "corrupt-echo", "parity-echo", "dead", "short", "stale", "duplicate"};
constexpr int kEndDeadlineMs = 30000;
// Longer than the idle second after which the program asks who is on the line.
constexpr int kSwapAwayMs = 1200;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool LoadImage(const fs::path& path, MemoryImage& image) {
  const std::string bytes = ReadFile(path);
  if (bytes.size() != image.size()) return false;
  std::copy(bytes.begin(), bytes.end(), image.begin());
  return true;
}

struct Figures {
  long runs = 0, keys = 0, signals = 0, kills = 0, programExits = 0, returns = 0, reconnects = 0, swaps = 0,
       faults = 0, resizes = 0, keyedRuns = 0, harmedBytes = 0, blocksApart = 0, keyedEnds = 0, keyedAcrossSwap = 0,
       unresetEnds = 0, hangs = 0;
  // The longest time from a signal the program answers itself to its end.
  long longestEndMs = 0;
};

class ProcessMonkey {
 public:
  ProcessMonkey(unsigned seed, double seconds, fs::path bin) : rng_(seed), seconds_(seconds), bin_(std::move(bin)) {}
  int Run();

 private:
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  // keepBaseline: the same radio coming back, checked against what it held
  // when the run began.
  bool StartRadio(bool keepBaseline = false);
  void StopRadio();
  bool StartProgram();
  void Drain();
  void Act();
  // radiosim makes the fault (a line of its faults file) or "clear".
  void MakeFaults(const std::string& line);
  void EndRun();
  bool WaitForProgram(int deadlineMs);
  bool WaitForGuardian(int deadlineMs);
  void StopRadioAndCheck();
  // The memory of the radio radiosim puts on the line as its number n.
  static MemoryImage AnotherRadio(const char* prefix, int n, bool powerOn);
  // The number radiosim gives the next radio of this kind (its count so far).
  int NextOther(int& doneThisRadio) {
    const int n = othersFrom_ + doneThisRadio++;
    nextOther_ = std::max(nextOther_, n + 1);
    return n;
  }

  std::mt19937 rng_;
  double seconds_;
  fs::path bin_, dir_;
  Figures f_;
  pid_t radio_ = -1, program_ = -1;
  int master_ = -1;
  // Each radiosim numbers the radios it swaps in and plugs back from
  // othersFrom_ on, past every number an earlier one used: a serial number
  // seen twice would be one radio to the program, and two to the check.
  int othersFrom_ = 1, nextOther_ = 1;
  int swapsThisRadio_ = 0, reconnectsThisRadio_ = 0;
  MemoryImage baseline_{};
  bool programEnded_ = false;
  std::string ending_;  // how the run ended, for the report of a failure
};

MemoryImage ProcessMonkey::AnotherRadio(const char* prefix, int n, bool powerOn) {
  SimRadio radio(RadioModel::Vx27);
  char serial[16];
  std::snprintf(serial, sizeof serial, "%s%06d", prefix, n);
  radio.BecomeAnother(serial);
  if (powerOn) radio.PowerOn();
  return radio.Memory();
}

void ProcessMonkey::StopRadio() {
  kill(radio_, SIGTERM);
  waitpid(radio_, nullptr, 0);
  radio_ = -1;
}

bool ProcessMonkey::StartRadio(bool keepBaseline) {
  fs::remove(dir_ / "radiosim.out");
  othersFrom_ = nextOther_;
  const std::string othersFrom = std::to_string(othersFrom_);
  radio_ = fork();
  if (radio_ == 0) {
    const int out = open((dir_ / "radiosim.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open((dir_ / "radiosim.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(err, 2);
    const std::string sim = (bin_ / "tools/radiosim/radiosim").string();
    execl(sim.c_str(), sim.c_str(), "--model", "vx27", "--memory", (dir_ / "radio.mem").c_str(), "--faults-file",
          (dir_ / "faults").c_str(), "--link", (dir_ / "line").c_str(), "--others-from", othersFrom.c_str(), nullptr);
    _exit(127);
  }
  for (int i = 0; i < 500; ++i) {
    if (!ReadFile(dir_ / "radiosim.out").empty() && fs::exists(dir_ / "line")) {
      swapsThisRadio_ = reconnectsThisRadio_ = 0;
      MemoryImage now{};
      if (!LoadImage(dir_ / "radio.mem", now)) return false;
      if (!keepBaseline) baseline_ = now;
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

bool ProcessMonkey::StartProgram() {
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  program_ = forkpty(&master_, nullptr, nullptr, &ws);
  if (program_ < 0) return false;
  if (program_ == 0) {
    if (chdir(dir_.c_str()) != 0) _exit(127);
    setenv("TERM", "xterm-256color", 1);
    const std::string vx27 = (bin_ / "vx27").string();
    execl(vx27.c_str(), vx27.c_str(), "--com1", (dir_ / "line").c_str(), nullptr);
    _exit(127);
  }
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  programEnded_ = false;
  return true;
}

// What the program draws is read and dropped, so that it never waits on its terminal.
void ProcessMonkey::Drain() {
  char buf[4096];
  while (master_ >= 0 && read(master_, buf, sizeof buf) > 0) {
  }
}

void ProcessMonkey::Act() {
  const int roll = Pick(100);
  if (roll < 86) {
    int total = 0;
    for (int w : kKeyWeights) total += w;
    int pick = Pick(total);
    size_t k = 0;
    while (pick >= kKeyWeights[k]) pick -= kKeyWeights[k++];
    [[maybe_unused]] const ssize_t n = write(master_, kKeys[k], std::strlen(kKeys[k]));
    ++f_.keys;
  } else if (roll < 89) {
    static constexpr unsigned short kSizes[][2] = {{80, 25}, {80, 25}, {100, 30}, {70, 20}, {80, 24}, {132, 43}};
    const auto& s = kSizes[Pick(static_cast<int>(std::size(kSizes)))];
    winsize ws{};
    ws.ws_col = s[0];
    ws.ws_row = s[1];
    ioctl(master_, TIOCSWINSZ, &ws);
    ++f_.resizes;
  } else if (roll < 97) {
    MakeFaults(std::string(kFaultKinds[Pick(static_cast<int>(std::size(kFaultKinds)))]) + ':' +
               std::to_string(1 + Pick(8)) + ':' + std::to_string(1 + Pick(6)));
    ++f_.faults;
  } else if (roll < 98) {
    StopRadio();
    StartRadio(true);
    ++f_.returns;
  } else if (roll < 99) {
    kill(radio_, SIGUSR2);
    baseline_ = AnotherRadio("BACK", NextOther(reconnectsThisRadio_), true);
    ++f_.reconnects;
  } else {
    // A radio swapped by hand is off the line a moment: for over a second
    // nothing answers (the interface box still echoes), then the other one
    // does. No hand puts another radio on the line between two exchanges
    // of one write.
    MakeFaults("noreply:1:0");
    for (int waited = 0; waited < kSwapAwayMs; waited += 20) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      Drain();
    }
    kill(radio_, SIGUSR1);
    baseline_ = AnotherRadio("SWAP", NextOther(swapsThisRadio_), false);
    MakeFaults("clear");
    ++f_.swaps;
  }
}

void ProcessMonkey::MakeFaults(const std::string& line) {
  std::ofstream(dir_ / "faults") << line << '\n';
  kill(radio_, SIGRTMIN + 1);
}

bool ProcessMonkey::WaitForProgram(int deadlineMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(deadlineMs);
  while (Clock::now() < deadline) {
    Drain();
    if (waitpid(program_, nullptr, WNOHANG) == program_) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The guardian is a child of the program; with the program gone it is ours
// (a subreaper's). Done when no child but radiosim is left.
bool ProcessMonkey::WaitForGuardian(int deadlineMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(deadlineMs);
  for (;;) {
    bool others = false;
    for (const auto& e : fs::directory_iterator("/proc")) {
      const std::string stat = ReadFile(e.path() / "stat");
      const size_t close = stat.rfind(')');
      if (close == std::string::npos || stat.find("(vx-guardian)") == std::string::npos) continue;
      std::istringstream rest(stat.substr(close + 2));
      char state = 0;
      int ppid = 0;
      rest >> state >> ppid;
      if (ppid == getpid()) {
        if (state == 'Z') waitpid(std::stoi(e.path().filename().string()), nullptr, WNOHANG);
        else others = true;
      }
    }
    if (!others) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void ProcessMonkey::StopRadioAndCheck() {
  StopRadio();
  const std::string log = ReadFile(dir_ / "radiosim.log");
  const long failuresBefore = f_.harmedBytes + f_.blocksApart + f_.keyedEnds + f_.unresetEnds;
  if (log.find("radiosim: transmitter on") != std::string::npos) ++f_.keyedRuns;
  const size_t last = log.rfind("radio left with the transmitter ");
  const std::string state = last == std::string::npos ? "" : log.substr(last, log.find('\n', last) - last);
  // The simulated radio swapped in on a live line takes over the keying of
  // the one before (that radio, gone from the line, would still be keyed):
  // only a keying after the swap is the program's.
  const size_t swapped = log.rfind("radiosim: another radio on the line");
  const bool carriedOver = swapped != std::string::npos && log.find("radiosim: transmitter on", swapped) == std::string::npos;
  if (state.find("transmitter on") != std::string::npos && carriedOver) {
    ++f_.keyedAcrossSwap;
  } else if (state.find("transmitter on") != std::string::npos) {
    ++f_.keyedEnds;
    std::printf("keyed end: %s\n", state.c_str());
  } else if (state.find("1200 bits per second, running") == std::string::npos) {
    ++f_.unresetEnds;
    std::printf("unreset end: %s\n", state.empty() ? "no state in radiosim's log" : state.c_str());
  }
  MemoryImage now{};
  if (!LoadImage(dir_ / "radio.mem", now)) {
    std::printf("radiosim left no memory image\n");
    ++f_.harmedBytes;
    return;
  }
  const std::vector<bool> editable = EditableBytes(now);
  for (size_t a = 0; a < now.size(); ++a) {
    if (editable[a] || now[a] == baseline_[a]) continue;
    if (++f_.harmedBytes <= 8) std::printf("byte changed outside the edited fields: %04zX %02X -> %02X\n", a, baseline_[a], now[a]);
  }
  for (const RadioBlock& b : kRadioBlocks) {
    if (BlockWhole(now, b) || BlockAsBefore(now, baseline_, b)) continue;
    ++f_.blocksApart;
    std::printf("block apart from its checksum: %s at %04X\n", b.name, b.address);
  }
  if (f_.harmedBytes + f_.blocksApart + f_.keyedEnds + f_.unresetEnds > failuresBefore) {
    const fs::path kept = dir_.string() + "-run" + std::to_string(f_.runs + 1) + ".log";
    std::ofstream(kept) << log;
    std::printf("  run %ld, %s; radiosim's log kept in %s, its end:\n", f_.runs + 1, ending_.c_str(), kept.c_str());
    // Where CI keeps only what was printed, the end of the log tells what happened.
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    for (size_t i = lines.size() > 40 ? lines.size() - 40 : 0; i < lines.size(); ++i) std::printf("  | %s\n", lines[i].c_str());
  }
}

void ProcessMonkey::EndRun() {
  if (!programEnded_) {
    const int sig = kEndSignals[Pick(static_cast<int>(std::size(kEndSignals)))];
    kill(program_, sig);
    ending_ = std::string("ended by signal ") + strsignal(sig);
    ++f_.signals;
    if (sig == SIGKILL) ++f_.kills;
    const auto asked = Clock::now();
    const bool ended = WaitForProgram(kEndDeadlineMs);
    const long tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked).count();
    if (ended && sig != SIGKILL) f_.longestEndMs = std::max(f_.longestEndMs, tookMs);
    if (!ended) {
      ++f_.hangs;
      std::printf("hang: vx27 still running %d s after signal %d\n", kEndDeadlineMs / 1000, sig);
      kill(program_, SIGKILL);
      waitpid(program_, nullptr, 0);
    }
  } else {
    ending_ = "the program exited by itself";
    ++f_.programExits;
  }
  close(master_);
  master_ = -1;
  if (!WaitForGuardian(kEndDeadlineMs)) {
    ++f_.hangs;
    std::printf("hang: the guardian still running %d s after vx27 ended\n", kEndDeadlineMs / 1000);
  }
  StopRadioAndCheck();
  ++f_.runs;
}

int ProcessMonkey::Run() {
  char tmpl[] = "/tmp/vx-process-monkey-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) return 2;
  dir_ = tmpl;
  for (const char* file : {"VX27.MDF", "VX27.HLP"}) fs::copy_file(bin_ / "data" / file, dir_ / file);
  prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
  signal(SIGPIPE, SIG_IGN);
  const auto start = Clock::now();
  while (std::chrono::duration<double>(Clock::now() - start).count() < seconds_) {
    if (!StartRadio() || !StartProgram()) {
      std::printf("cannot start radiosim or vx27 from %s\n", bin_.c_str());
      return 2;
    }
    // Half the runs walk to the low-port screen and key first (the first
    // start's setup, the sign-on, service, alignment, low port, F6), so
    // that many end keyed; the keys go in slowly enough to be taken.
    if (Pick(2) == 0) {
      // The screen's opening de-keys and waits two seconds: F6 after it.
      static constexpr std::pair<const char*, int> kWalk[] = {{"\x1b[21~", 600}, {" ", 600},        {"\x1bOQ", 600},
                                                              {"\x1bOQ", 600},   {"\x1bOS", 600},   {"\x1b[17~", 3000},
                                                              {"\x1b[17~", 1500}};
      for (const auto& [key, pauseMs] : kWalk) {
        for (int waited = 0; waited < pauseMs; waited += 20) {
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
          Drain();
        }
        [[maybe_unused]] const ssize_t n = write(master_, key, std::strlen(key));
        ++f_.keys;
      }
    }
    const auto end = Clock::now() + std::chrono::milliseconds(500 + Pick(4000));
    while (Clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(30 + Pick(150)));
      Drain();
      if (waitpid(program_, nullptr, WNOHANG) == program_) {
        programEnded_ = true;
        break;
      }
      Act();
    }
    EndRun();
  }
  std::error_code ec;
  fs::remove_all(dir_, ec);
  std::printf("runs %ld, keys %ld, window sizes %ld, radio faults %ld, devices lost and back %ld, reconnects with "
              "another radio %ld, swaps %ld, runs keyed %ld, signals %ld (KILL %ld), program exits %ld, harmed bytes %ld, blocks apart "
              "%ld, keyed ends %ld (keying carried over a swap %ld), unreset ends %ld, hangs %ld, longest end %ld ms\n",
              f_.runs, f_.keys, f_.resizes, f_.faults, f_.returns, f_.reconnects, f_.swaps, f_.keyedRuns, f_.signals,
              f_.kills,
              f_.programExits, f_.harmedBytes, f_.blocksApart, f_.keyedEnds, f_.keyedAcrossSwap, f_.unresetEnds,
              f_.hangs, f_.longestEndMs);
  return f_.harmedBytes == 0 && f_.blocksApart == 0 && f_.keyedEnds == 0 && f_.unresetEnds == 0 && f_.hangs == 0
             ? 0
             : 1;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 30;
  unsigned seed = static_cast<unsigned>(std::random_device{}());
  fs::path bin = VX_BINARY_DIR;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string opt = argv[i];
    if (opt == "--seconds") seconds = std::atof(argv[i + 1]);
    else if (opt == "--seed") seed = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
    else if (opt == "--bin") bin = argv[i + 1];
    else {
      std::fprintf(stderr, "usage: process_monkey [--seconds N] [--seed S] [--bin DIR]\n");
      return 2;
    }
  }
  std::printf("process monkey: seed %u, %.0f s\n", seed, seconds);
  std::fflush(stdout);
  return ProcessMonkey(seed, seconds, bin).Run();
}
