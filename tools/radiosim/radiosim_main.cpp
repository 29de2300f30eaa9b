// radiosim: a simulated radio and its interface box on a pseudo-terminal.
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <fstream>
#include <optional>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <sys/stat.h>

#include "base/package_version.h"
#include "bench_server.h"
#include "pty_line.h"
#include "radiosim_options.h"
#include "sim/codeplug_faults.h"
#include "sim/memory_file.h"
#include "sim/sim_bus.h"
#include "sim/sim_radio.h"

namespace {

volatile sig_atomic_t gStopSignal = 0;
void OnStopSignal(int signal) { gStopSignal = signal; }
// SIGUSR1: another radio takes this one's place on the line.
volatile sig_atomic_t gSwapRequests = 0;
void OnSwapSignal(int) { gSwapRequests = gSwapRequests + 1; }
// SIGRTMIN+1: the faults of the faults file are made from the next request on.
volatile sig_atomic_t gFaultRequests = 0;
void OnFaultSignal(int) { gFaultRequests = gFaultRequests + 1; }
// SIGUSR2: the adapter pulled out and plugged back with another radio on it.
volatile sig_atomic_t gReconnectRequests = 0;
void OnReconnectSignal(int) { gReconnectRequests = gReconnectRequests + 1; }

// Points link at target, replacing what it pointed at in one step.
bool Relink(const std::string& link, const std::string& target) {
  const std::string fresh = link + ".new";
  unlink(fresh.c_str());
  if (symlink(target.c_str(), fresh.c_str()) == 0 && rename(fresh.c_str(), link.c_str()) == 0) return true;
  std::fprintf(stderr, "radiosim: cannot point %s at %s: %s\n", link.c_str(), target.c_str(), std::strerror(errno));
  unlink(fresh.c_str());
  return false;
}

// More than this much output that the PC side does not read is dropped, as
// a UART would overrun.
constexpr size_t kOutputLimit = 65536;
// After the last character of an exchange, long enough for a receiver at
// the slower speed to finish a garbled character.
constexpr int64_t kSettleMarginNs = 10000000;

// A nice value: ahead of every ordinary process, short of the most urgent.
constexpr int kAheadOfOrdinaryProcesses = -10;

int64_t MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

const char* OpcodeText(uint8_t op) {
  switch (op) {
    case 0x21: return "stop";
    case 0x23: return "reset";
    case 0x2E: return "speed";
    case 0x30: return "tune";
    case 0x31: return "receive test";
    case 0x4C: return "key";
    case 0x58: return "write (X)";
    case 0x59: return "write (Y)";
    case 0x79: return "read";
    default: return "unknown";
  }
}

// The opcode, and for the commands that switch something on or off, which.
std::string RequestText(const RequestRecord& r) {
  const uint8_t setting = r.data.size() > 1 ? r.data[1] : 0;
  if (r.opcode == 0x4C) {
    return setting == 0x01 ? "key on" : setting == 0x81 ? "key off" : "key (unknown setting)";
  }
  if (r.opcode == 0x31) return (setting & 0x80) ? "receive test on" : "receive test off";
  return OpcodeText(r.opcode);
}

void LogRequest(const RequestRecord& r) {
  const char* outcome = r.outcome == RequestOutcome::Acknowledged ? "answered"
                        : r.outcome == RequestOutcome::Refused    ? "refused"
                                                                  : "ignored (fault)";
  std::fprintf(stderr, "radiosim: request %d at %u: %s, address %04X, count %u, %zu data bytes: %s\n", r.number,
               r.bitRate, RequestText(r).c_str(), r.address, r.count, r.data.size(), outcome);
}

class Server {
 public:
  Server(const RadiosimOptions& options, std::shared_ptr<SimRadio> radio, std::unique_ptr<PtyLine> line,
         BenchServer* bench)
      : options_(options),
        radio_(radio),
        bus_(std::move(radio)),
        line_(std::move(line)),
        bench_(bench),
        start_(MonotonicNs()) {}

  // Serves until a stop signal; returns the exit code.
  int Run(const sigset_t& waitMask) {
    LineFormat pc = line_->PcFormat();
    while (gStopSignal == 0) {
      timespec timeout{};
      timespec* timeoutPtr = nullptr;
      std::optional<int64_t> wait;
      if (const std::optional<int64_t> next = bus_.NextEventAt(pc)) wait = std::max<int64_t>(*next - Now(), 20000);
      if (!held_.empty()) {
        const int64_t due = std::max<int64_t>(held_.front().first - MonotonicNs(), 0);
        if (!wait || due < *wait) wait = due;
      }
      if (bench_ && bench_->NextDueNs() >= 0) {
        const int64_t due = std::max<int64_t>(bench_->NextDueNs() - MonotonicNs(), 0);
        if (!wait || due < *wait) wait = due;
      }
      if (wait) {
        timeout.tv_sec = *wait / 1000000000;
        timeout.tv_nsec = *wait % 1000000000;
        timeoutPtr = &timeout;
      }
      std::vector<pollfd> fds{{line_->MasterFd(), static_cast<short>(POLLIN | (output_.empty() ? 0 : POLLOUT)), 0}};
      if (bench_) bench_->AddPollFds(fds);
      const int ready = ppoll(fds.data(), fds.size(), timeoutPtr, &waitMask);
      const pollfd& pfd = fds[0];
      if (ready < 0 && errno != EINTR) {
        std::fprintf(stderr, "radiosim: waiting on the terminal failed: %s\n", std::strerror(errno));
        return 1;
      }
      if (gStopSignal != 0) break;
      Swap();
      if (!Reconnect()) return 1;
      TakeFaults();
      // The PC side sets its speed before it writes: take the settings after the wait.
      pc = line_->PcFormat();
      bool heard = false;
      if (ready > 0 && (pfd.revents & POLLIN)) heard = ReadPc(pc);
      const int64_t now = Now();
      bus_.Advance(now, pc);
      if (heard && !options_.pace) Settle(pc);
      Deliver();
      if (bench_) bench_->Serve(fds, MonotonicNs());
      Report();
      if (!SaveIfChanged()) return 1;
    }
    // What the radio does after its last reply (a reset, a speed change) is
    // done by now, even when nothing on the line woke the loop since.
    bus_.Advance(Now(), pc);
    return SaveIfChanged(true) ? 0 : 1;
  }

 private:
  // Paced, the line runs on the real clock. Unpaced, the clock jumps ahead
  // over every exchange so that echoes and replies come at once, and runs on
  // in real time from there (so a busy bus stays busy in real time).
  int64_t Now() const { return MonotonicNs() - start_ + offset_; }

  bool ReadPc(const LineFormat& pc) {
    uint8_t buffer[1024];
    const ssize_t n = read(line_->MasterFd(), buffer, sizeof buffer);
    if (n <= 0) return false;
    const int64_t now = Now();
    for (ssize_t i = 0; i < n; ++i) bus_.PcTransmit(buffer[i], pc, now);
    return true;
  }

  void Settle(const LineFormat& pc) {
    for (;;) {
      const int64_t target = std::max(bus_.PcTransmitterFreeAt(), radio_->ReplyEnd()) + kSettleMarginNs;
      const int64_t now = Now();
      if (target <= now) break;
      offset_ += target - now;
      bus_.Advance(target, pc);
    }
  }

  void Deliver() {
    // A slow adapter holds each character back, in real time.
    const int64_t due = MonotonicNs() + static_cast<int64_t>(options_.adapterLatencyMs * 1e6);
    for (const ReceivedChar& c : bus_.PcReceived()) {
      // A pseudo-terminal cannot flag a damaged character; deliver it damaged.
      const uint8_t ch = c.errors & (kParityError | kFramingError) ? static_cast<uint8_t>(c.ch ^ 0x01) : c.ch;
      held_.emplace_back(due, static_cast<char>(ch));
    }
    bus_.PcReceived().clear();
    for (const int64_t now = MonotonicNs(); !held_.empty() && held_.front().first <= now; held_.pop_front()) {
      if (output_.size() < kOutputLimit) output_.push_back(held_.front().second);
    }
    while (!output_.empty()) {
      const ssize_t n = write(line_->MasterFd(), output_.data(), output_.size());
      if (n <= 0) break;
      output_.erase(0, static_cast<size_t>(n));
    }
  }

  // Every request when verbose; the transmitter and the reset always, so
  // that what the PC left the radio in can be seen in the log.
  void Report() {
    for (const RequestRecord& r : radio_->Requests()) {
      // By the PC's count: two requests can end at the same moment of the
      // line's clock, and neither may go unlogged.
      if (r.number <= lastLogged_) continue;
      lastLogged_ = r.number;
      if (options_.verbose) LogRequest(r);
      if (r.outcome != RequestOutcome::Acknowledged) continue;
      if (r.opcode == 0x4C && r.data.size() >= 2) {
        std::fprintf(stderr, "radiosim: transmitter %s\n", r.data[1] == 0x01 ? "on" : "off");
      } else if (r.opcode == 0x23) {
        std::fprintf(stderr, "radiosim: reset, back to 1200 bits per second\n");
      }
    }
  }

  // Each line of the faults file a fault, its requests counted from the
  // next one the PC starts, or "clear": the faults made so far are dropped.
  void TakeFaults() {
    while (faultsTaken_ < gFaultRequests) {
      ++faultsTaken_;
      std::ifstream in(options_.faultsFile);
      std::string text, error;
      while (std::getline(in, text)) {
        if (text.empty()) continue;
        if (text == "clear") {
          radio_->Faults().Clear();
          std::fprintf(stderr, "radiosim: faults cleared\n");
          continue;
        }
        std::optional<Fault> f = ParseFault(text, error);
        if (!f) {
          std::fprintf(stderr, "radiosim: faults file: %s\n", error.c_str());
          continue;
        }
        f->request += radio_->RequestsStarted();
        radio_->Faults().Add(*f);
        std::fprintf(stderr, "radiosim: fault %s\n", DescribeFault(*f).c_str());
      }
    }
  }

  // A new terminal for each pull of the adapter; the old one closes, which
  // the PC side sees as a hang-up. False when no terminal can be made.
  bool Reconnect() {
    while (reconnectsDone_ < gReconnectRequests) {
      ++reconnectsDone_;
      auto fresh = std::make_unique<PtyLine>();
      std::string error;
      if (!fresh->Open(error)) {
        std::fprintf(stderr, "radiosim: %s\n", error.c_str());
        return false;
      }
      line_ = std::move(fresh);
      output_.clear();
      held_.clear();
      char serial[16];
      std::snprintf(serial, sizeof serial, "BACK%06d", options_.othersFrom + reconnectsDone_ - 1);
      radio_->BecomeAnother(serial);
      radio_->PowerOn();
      if (!options_.link.empty() && !Relink(options_.link, line_->Path())) return false;
      std::fprintf(stderr,
                   "radiosim: the adapter was pulled out and plugged back on %s with another radio, "
                   "serial number \"%s\", at power-on\n",
                   line_->Path().c_str(), serial);
    }
    return true;
  }

  void Swap() {
    while (swapsDone_ < gSwapRequests) {
      ++swapsDone_;
      char serial[16];
      std::snprintf(serial, sizeof serial, "SWAP%06d", options_.othersFrom + swapsDone_ - 1);
      radio_->BecomeAnother(serial);
      std::fprintf(stderr, "radiosim: another radio on the line, serial number \"%s\"\n", serial);
    }
  }

 public:
  // How the radio was left, for the last line of the log.
  std::string State() const {
    return std::string("transmitter ") + (radio_->Keyed() ? "on" : "off") + ", " +
           std::to_string(radio_->BitRate()) + " bits per second, " + (radio_->Stopped() ? "stopped" : "running");
  }

 private:

  bool SaveIfChanged(bool atExit = false) {
    if (options_.memoryFile.empty()) return true;
    if (!radio_->TakeMemoryChanged() && !atExit) return true;
    std::string error;
    if (SaveMemoryImage(options_.memoryFile, radio_->Memory(), error)) return true;
    std::fprintf(stderr, "radiosim: %s\n", error.c_str());
    return false;
  }

  const RadiosimOptions& options_;
  std::shared_ptr<SimRadio> radio_;
  SimBus bus_;
  std::unique_ptr<PtyLine> line_;
  int reconnectsDone_ = 0;
  BenchServer* bench_;
  const int64_t start_;
  int64_t offset_ = 0;
  std::string output_;
  std::deque<std::pair<int64_t, char>> held_;  // by a slow adapter, until their time
  int lastLogged_ = 0;
  int swapsDone_ = 0;
  int faultsTaken_ = 0;
};

bool PrepareMemory(const RadiosimOptions& options, SimRadio& radio) {
  if (options.memoryFile.empty()) return true;
  std::string error;
  struct stat st {};
  const bool ok = stat(options.memoryFile.c_str(), &st) == 0
                      ? LoadMemoryImage(options.memoryFile, radio.Memory(), error)
                      : SaveMemoryImage(options.memoryFile, radio.Memory(), error);
  if (!ok) std::fprintf(stderr, "radiosim: %s\n", error.c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  RadiosimOptions options;
  std::string error;
  if (!ParseRadiosimOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "radiosim: %s\n", error.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(RadiosimUsage(), stdout);
    return 0;
  }
  if (options.version) {
    std::puts(VersionLine("radiosim").c_str());
    return 0;
  }

  auto radio = std::make_shared<SimRadio>(options.model, options.blankSerial);
  if (!PrepareMemory(options, *radio)) return 1;
  // Pointers first: the second alignment block is found through its pointer.
  for (const PointerAim& p : options.pointers) AimPointer(radio->Memory(), p);
  for (const CodeplugBlock b : options.apart) PutBlockApart(radio->Memory(), b);
  // A saved image may hold the working memory of a session; the radio starts
  // as a radio does when switched on.
  radio->PowerOn();
  for (const Fault& f : options.faults) radio->Faults().Add(f);
  radio->SetReplyDelayNs(static_cast<int64_t>(options.replyDelayMs * 1e6));

  // The stop signals are held off except while waiting, so none is lost
  // between a check and the wait.
  sigset_t stopSignals, waitMask;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGUSR1);
  sigaddset(&stopSignals, SIGUSR2);
  sigaddset(&stopSignals, SIGRTMIN + 1);
  sigprocmask(SIG_BLOCK, &stopSignals, &waitMask);
  sigdelset(&waitMask, SIGINT);
  sigdelset(&waitMask, SIGTERM);
  sigdelset(&waitMask, SIGUSR1);
  sigdelset(&waitMask, SIGUSR2);
  sigdelset(&waitMask, SIGRTMIN + 1);
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  struct sigaction swap {};
  swap.sa_handler = OnSwapSignal;
  sigaction(SIGUSR1, &swap, nullptr);
  struct sigaction reconnect {};
  reconnect.sa_handler = OnReconnectSignal;
  sigaction(SIGUSR2, &reconnect, nullptr);
  struct sigaction faults {};
  faults.sa_handler = OnFaultSignal;
  sigaction(SIGRTMIN + 1, &faults, nullptr);

  auto line = std::make_unique<PtyLine>();
  if (!line->Open(error)) {
    std::fprintf(stderr, "radiosim: %s\n", error.c_str());
    return 1;
  }
  if (!options.link.empty() && !Relink(options.link, line->Path())) return 1;
  std::printf("%s\n", options.link.empty() ? line->Path().c_str() : options.link.c_str());
  std::fflush(stdout);
  const std::string serial(reinterpret_cast<const char*>(&radio->Memory()[kIdentityAddress]), 10);
  std::fprintf(stderr, "radiosim: %s radio, serial number \"%s\", on %s%s\n",
               options.model.Build().model, serial.c_str(), line->Path().c_str(),
               options.pace ? ", paced at the line's speed" : "");
  for (const Fault& f : options.faults) std::fprintf(stderr, "radiosim: fault %s\n", DescribeFault(f).c_str());
  for (const PointerAim& p : options.pointers) std::fprintf(stderr, "radiosim: %s\n", DescribePointerAim(p).c_str());
  for (const CodeplugBlock b : options.apart) {
    std::fprintf(stderr, "radiosim: the %s block does not match its checksum\n", CodeplugBlockName(b));
  }

  // Paced, a wake-up tens of microseconds late is half a bit at 9600.
  if (options.pace) prctl(PR_SET_TIMERSLACK, 1UL);
  // The interface box echoes each character in its hardware, whatever the
  // computer's load, and the radio answers in its own time: where it may,
  // radiosim runs ahead of the programs it serves, so that a busy machine
  // does not make it later than the line allows (an echo 13 ms late at 9600).
  setpriority(PRIO_PROCESS, 0, kAheadOfOrdinaryProcesses);
  std::unique_ptr<BenchServer> bench;
  if (options.bench.port >= 0) {
    bench = std::make_unique<BenchServer>(options.bench, *radio);
    if (!bench->Open(error)) {
      std::fprintf(stderr, "radiosim: %s\n", error.c_str());
      return 1;
    }
    std::fprintf(stderr, "radiosim: test set (%s) on TCPIP::127.0.0.1::%d::SOCKET\n",
                 options.bench.dialect == TestSetDialect::Hp8920 ? "HP 8920" : "Viavi 8800", bench->Port());
  }
  Server server(options, radio, std::move(line), bench.get());
  const int code = server.Run(waitMask);
  if (!options.link.empty()) unlink(options.link.c_str());
  std::fprintf(stderr, "radiosim: stopped; radio left with the %s\n", server.State().c_str());
  if (bench) std::fprintf(stderr, "radiosim: test set left with the %s\n", bench->State().c_str());
  return code;
}
