// The radio link over a pseudo-terminal against radiosim pacing at the line's
// own speed: how much longer than the line itself the program takes (the
// line's time is 10 bits for every character sent or received, plus the
// 28-tick quiet gap before each request), and, beside it, the same frames
// made by a minimal reference client of this benchmark's own against a second
// radiosim in the same run (one blocking read per character, one sleep for
// each quiet gap): the wall time and processor time of both, and how often
// each sleeps per character on the line. Targets: line ratio at most 1.05 at
// 1200 bits per second, 1.10 at 9600 and for the bandwidth screen's opening
// sequence; wall time at most 1.01 x the reference client's; processor time
// at most 1.5 x the reference client's; at most 2 sleeps per character;
// at most 1.1 system calls to wait for and read characters per character.
// Last, the whole identification the menus make before the radio
// information and alignment menus, against the reference client making the
// very frames it made, at the speeds it made them: its wall and processor
// time, and the system calls each makes to wait for and read characters
// (targets: at most 1.1 a character, processor time at most 1.2 x the
// reference client's). Processor time is a ratio in each run, link to
// reference, shown as the middle of the runs with the least and the most.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/program_reporters.h"
#include "core/program_reset.h"
#include "files/serial_words.h"
#include "radiolink/identification.h"
#include "paced_radiosim.h"
#include "files/configuration.h"
#include "platform/posix/line_platform.h"
#include "platform/posix/termios_serial_ports.h"
#include "radiolink/bus_packet.h"
#include "radiolink/radio_commands.h"
#include "radiolink/radio_link_state.h"
#include "radiolink/radio_memory_map.h"
#include "radiolink/serial_driver.h"

extern char** environ;

namespace {

double gLineSeconds = 0;
uint64_t gLineChars = 0;

// The requests the link made, each with the line's speed, while kept.
struct SentFrame {
  std::vector<uint8_t> chars;
  int speed = 1200;
};
std::vector<SentFrame>* gSentFrames = nullptr;

void CountLineTime(PacketDirection direction, std::span<const uint8_t> chars, BusStatus, int) {
  const BusTiming& t = gSerialDriver.Timing;
  if (gSentFrames && direction == PacketDirection::Request) {
    gSentFrames->push_back({std::vector<uint8_t>(chars.begin(), chars.end()), static_cast<int>(t.BusSpeed)});
  }
  gLineSeconds += static_cast<double>(chars.size()) * 10.0 / t.BusSpeed;
  gLineChars += chars.size();
  if (direction == PacketDirection::Request) gLineSeconds += kQuietTicks * t.TickCount / 1193180.0;
}

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

int64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The least a client needs to make the link's frames: the device blocking
// with a one-second time-out, one read per character, one sleep for the
// quiet gap counted from the last character heard, the echo of every
// character read before the next is written. No retries, no recovery.
class ReferenceClient {
 public:
  bool Open(const std::string& device) {
    fd_ = open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) return false;
    SetSpeed(1200);
    tcflush(fd_, TCIOFLUSH);
    return true;
  }
  ~ReferenceClient() {
    if (fd_ >= 0) close(fd_);
  }

  void SetSpeed(unsigned speed) {
    termios t{};
    tcgetattr(fd_, &t);
    cfmakeraw(&t);
    t.c_cflag &= ~(CSIZE | PARODD | CSTOPB);
    t.c_cflag |= CS7 | PARENB | CREAD | CLOCAL;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 10;
    cfsetspeed(&t, speed == 9600 ? B9600 : B1200);
    tcsetattr(fd_, TCSANOW, &t);
    tickNs_ = (speed == 9600 ? 62 : 497) * 1e9 / 1193180.0;
  }

  // One request and its reply; false when a character did not come.
  bool Exchange(uint16_t opcode, uint16_t address, uint16_t count, std::span<const uint8_t> data) {
    std::array<uint8_t, kFrameBufferSize> frame{};
    const size_t n = EncodePacket(frame, data, address, count, opcode, kLeadByte);
    return Exchange(std::span<const uint8_t>(frame).first(n));
  }
  bool Exchange(std::span<const uint8_t> frame) {
    const size_t n = frame.size();
    Sleep(lastHeardNs_ + static_cast<int64_t>(kQuietTicks * tickNs_));
    for (size_t i = 0; i < n; ++i) {
      if (write(fd_, &frame[i], 1) != 1) return false;
      uint8_t echo = 0;
      if (!ReadOne(echo)) return false;
    }
    uint8_t c = 0;
    do {
      if (!ReadOne(c)) return false;
    } while (c != kReplyLeadByte);
    std::array<uint8_t, 10> header{};
    for (uint8_t& h : header) {
      if (!ReadOne(h)) return false;
    }
    const size_t dataBytes = static_cast<size_t>((header[4] & 0x0F) << 4 | (header[5] & 0x0F));
    for (size_t i = 0; i < 2 * (dataBytes + 1); ++i) {
      if (!ReadOne(c)) return false;
    }
    return true;
  }

  uint64_t Sleeps() const { return sleeps_; }
  int Speed() const { return tickNs_ < 100000 ? 9600 : 1200; }

 private:
  bool ReadOne(uint8_t& c) {
    ++sleeps_;
    if (read(fd_, &c, 1) != 1) return false;
    lastHeardNs_ = NowNs();
    return true;
  }
  void Sleep(int64_t untilNs) {
    if (untilNs <= NowNs()) return;
    ++sleeps_;
    const timespec until{static_cast<time_t>(untilNs / 1000000000), static_cast<long>(untilNs % 1000000000)};
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
  }

  int fd_ = -1;
  double tickNs_ = 0;
  int64_t lastHeardNs_ = 0;
  uint64_t sleeps_ = 0;
};

struct Figures {
  double line = 0, wall = 0, cpu = 0;
  uint64_t chars = 0, sleeps = 0, calls = 0;
  std::vector<double> cpuRuns;  // each run's processor time
};

// The middle of the runs' ratios of processor time, link to reference, and
// their spread: "0.78 (0.70 to 0.85 over 5 runs)".
struct Spread {
  double median = 0, least = 0, most = 0;
  size_t runs = 0;
};

Spread CpuRatios(const Figures& l, const Figures& r) {
  std::vector<double> ratios;
  for (size_t i = 0; i < l.cpuRuns.size() && i < r.cpuRuns.size(); ++i) {
    ratios.push_back(l.cpuRuns[i] / std::max(r.cpuRuns[i], 1e-6));
  }
  Spread s;
  if (ratios.empty()) return s;
  std::sort(ratios.begin(), ratios.end());
  const size_t n = ratios.size();
  s.median = n % 2 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2;
  s.least = ratios.front();
  s.most = ratios.back();
  s.runs = n;
  return s;
}

std::string Shown(const Spread& s) {
  char text[96];
  std::snprintf(text, sizeof text, "%.2f (%.2f to %.2f over %zu runs)", s.median, s.least, s.most, s.runs);
  return text;
}

struct Side {
  std::function<void()> body, between;
  std::function<uint64_t()> sleeps;
  std::function<uint64_t()> calls = nullptr;  // the sleeps when not given
};

// Runs each side's body repeats times, the two in turn; only the bodies'
// own time is counted.
void Measure(int repeats, const Side& link, const Side& reference, Figures& l, Figures& r) {
  auto once = [](const Side& side, Figures& f, bool isLink) {
    gLineSeconds = 0;
    gLineChars = 0;
    const uint64_t sleeps = side.sleeps();
    const uint64_t calls = side.calls ? side.calls() : sleeps;
    const double cpu = CpuSeconds();
    const int64_t start = NowNs();
    side.body();
    f.wall += static_cast<double>(NowNs() - start) / 1e9;
    f.cpuRuns.push_back(CpuSeconds() - cpu);
    f.cpu += f.cpuRuns.back();
    f.sleeps += side.sleeps() - sleeps;
    f.calls += (side.calls ? side.calls() : side.sleeps()) - calls;
    if (isLink) {
      f.line += gLineSeconds;
      f.chars += gLineChars;
      if (gBusStatusVariable != BusOk) std::printf("  (a bus error happened: status %d)\n", gBusStatusVariable);
    }
    if (side.between) side.between();
  };
  for (int i = 0; i < repeats; ++i) {
    once(link, l, true);
    once(reference, r, false);
  }
  r.line = l.line;
  r.chars = l.chars;
}

// The identification's own figures: wall, processor time and system calls
// per character against the reference client's.
void PrintIdentification(int repeats, const Figures& l, const Figures& r) {
  const double perChar = static_cast<double>(std::max<uint64_t>(l.chars, 1));
  const double linkCalls = static_cast<double>(l.calls) / perChar;
  const double refCalls = static_cast<double>(r.calls) / perChar;
  const Spread cpuRatio = CpuRatios(l, r);
  auto met = [](bool ok) { return ok ? "met" : "MISSED"; };
  std::printf("identification (%llu characters on the line each)\n",
              static_cast<unsigned long long>(l.chars / static_cast<uint64_t>(repeats)));
  std::printf("  wall %8.1f ms each  line %8.1f ms  reference client %8.1f ms  link / reference %.3f\n",
              1e3 * l.wall / repeats, 1e3 * l.line / repeats, 1e3 * r.wall / repeats, l.wall / r.wall);
  std::printf("  cpu link %6.2f ms  reference %6.2f ms each  link / reference %s (target 1.2 %s)\n",
              1e3 * l.cpu / repeats, 1e3 * r.cpu / repeats, Shown(cpuRatio).c_str(), met(cpuRatio.median <= 1.2));
  std::printf("  system calls to wait for and read characters, per character: link %.2f (target 1.1 %s)"
              "  reference %.2f\n", linkCalls, met(linkCalls <= 1.1), refCalls);
}

void Print(const char* name, double target, const Figures& l, const Figures& r) {
  const double ratio = l.wall / l.line;
  const double wallRatio = l.wall / r.wall;
  const Spread cpuRatio = CpuRatios(l, r);
  const double perChar = static_cast<double>(std::max<uint64_t>(l.chars, 1));
  const double linkSleeps = static_cast<double>(l.sleeps) / perChar;
  const double refSleeps = static_cast<double>(r.sleeps) / perChar;
  const double linkCalls = static_cast<double>(l.calls) / perChar;
  auto met = [](bool ok) { return ok ? "met" : "MISSED"; };
  std::printf("%s (%llu characters on the line)\n", name, static_cast<unsigned long long>(l.chars));
  std::printf("  line %8.1f ms  wall %8.1f ms  ratio %.3f (target %.2f %s)\n", l.line * 1e3, l.wall * 1e3, ratio,
              target, met(ratio <= target));
  std::printf("  reference client wall %8.1f ms  link / reference %.3f (target 1.01 %s)\n", r.wall * 1e3, wallRatio,
              met(wallRatio <= 1.01));
  std::printf("  cpu link %5.2f %%  reference %5.2f %%  link / reference %s (target 1.5 %s)\n",
              100 * l.cpu / l.wall, 100 * r.cpu / r.wall, Shown(cpuRatio).c_str(), met(cpuRatio.median <= 1.5));
  std::printf("  sleeps per character link %.2f (target 2 %s)  reference %.2f\n", linkSleeps, met(linkSleeps <= 2),
              refSleeps);
  std::printf("  system calls to wait for and read characters, per character: link %.2f (target 1.1 %s)\n", linkCalls,
              met(linkCalls <= 1.1));
}

}  // namespace

int main(int argc, char** argv) {
  // "identification" measures that alone.
  const bool onlyIdentification = argc > 1 && std::string(argv[1]) == "identification";
  std::string device, referenceDevice;
  const pid_t sim = StartRadiosim(device);
  const pid_t referenceSim = StartRadiosim(referenceDevice);
  if (sim <= 0 || device.empty() || referenceSim <= 0 || referenceDevice.empty()) {
    std::fprintf(stderr, "link_bench: radiosim did not start (build it first)\n");
    return 1;
  }
  // The identification reads the model definitions and keeps the record
  // in a folder of its own.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("link_bench." + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  for (const auto& file : std::filesystem::directory_iterator(std::string(VX_BINARY_DIR) + "/data")) {
    if (file.path().extension() == ".MDF") std::filesystem::copy_file(file.path(), dir / file.path().filename());
  }
  std::filesystem::current_path(dir);
  auto owned = std::make_unique<TermiosSerialPorts>(device, "");
  TermiosSerialPorts& ports = *owned;
  LinePlatform platform(std::move(owned));
  SetPlatform(&platform);
  ResetProgramState();  // the build's model, as at start-up
  // The link draws its status lines into the grid, as in the program.
  InstallProgramReporters();
  gConfig.RadioPort = 1;
  OpenRadioPort(1200, kLineControl8N1);
  if (!ports.OpenDevice(1)) {
    std::fprintf(stderr, "link_bench: %s\n", SerialProblemLine(1, ports.DeviceProblem(1)).c_str());
    return 1;
  }
  ReferenceClient client;
  if (!client.Open(referenceDevice)) {
    std::fprintf(stderr, "link_bench: cannot open %s\n", referenceDevice.c_str());
    return 1;
  }
  gPacketLayer.Observer = CountLineTime;
  std::array<uint8_t, 44> block{};
  auto linkSleeps = [&] { return ports.Sleeps(); };
  auto linkCalls = [&] { return ports.ReceiveCalls(); };
  auto clientSleeps = [&] { return client.Sleeps(); };
  auto readBlock = [&] { (void)ReadRadioBlock(block, 44, 0xB667); };
  // The same three chunks of 17, 17 and 11 as ReadRadioBlock.
  auto clientReadBlock = [&] {
    for (uint16_t at = 0xB667, left = 44; left > 0;) {
      const uint16_t n = std::min<uint16_t>(left, 16);
      if (!client.Exchange(kReadOpcode, at, static_cast<uint16_t>(n + 1), {})) std::printf("  (reference failed)\n");
      at = static_cast<uint16_t>(at + n);
      left = static_cast<uint16_t>(left - n);
    }
  };
  auto clientSpeed = [&](uint8_t speed) {
    const std::array<uint8_t, 2> data = {0x00, speed};
    client.Exchange(kSpeedOpcode, 0, 2, data);
    client.SetSpeed(speed == kSpeedHigh ? 9600 : 1200);
  };
  auto clientReset = [&] {
    client.Exchange(kResetOpcode, 0, 0, {});
    client.SetSpeed(1200);
  };

  std::printf("radio link over %s, reference client over %s, radiosim pacing at the line's speed\n",
              device.c_str(), referenceDevice.c_str());
  Figures l, r;
  if (!onlyIdentification) {
    UseLowSpeed();
    (void)SendStop();
    client.Exchange(kStopOpcode, 0, 0, {});
    Measure(5, {readBlock, nullptr, linkSleeps, linkCalls}, {clientReadBlock, nullptr, clientSleeps}, l, r);
    Print("44-byte block read at 1200", 1.05, l, r);
    (void)RadioHighSpeed();
    UseHighSpeed();
    clientSpeed(kSpeedHigh);
    l = r = Figures{};
    Measure(20, {readBlock, nullptr, linkSleeps, linkCalls}, {clientReadBlock, nullptr, clientSleeps}, l, r);
    Print("44-byte block read at 9600", 1.10, l, r);
    CloseScreenLink();
    clientReset();
    uint8_t selector = 0;
    l = r = Figures{};
    Measure(
        5,
        {[&] {
           OpenLinkRadioSpeedFirst();
           readBlock();
           (void)ReadRadioByte(selector, 4);
         },
         CloseScreenLink, linkSleeps, linkCalls},
        {[&] {
           clientSpeed(kSpeedLow);
           client.Exchange(kStopOpcode, 0, 0, {});
           clientSpeed(kSpeedHigh);
           clientReadBlock();
           client.Exchange(kReadOpcode, 4, 2, {});
         },
         clientReset, clientSleeps},
        l, r);
    Print("bandwidth screen opening sequence", 1.10, l, r);
}
  std::printf("echo latency of the line beyond the character time: %d us\n", ports.ReceiveLatencyMicros());

  // The identification, its frames kept on the first pass for the
  // reference client, which sends them at the same speeds.
  std::vector<SentFrame> frames;
  gSentFrames = &frames;
  const bool identified = IdentifiedToGoOn(IdentifyRadio());
  gSentFrames = nullptr;
  if (!identified || frames.empty()) std::printf("  (the identification did not go through)\n");
  auto identify = [] { IdentifyRadio(); };
  auto clientIdentify = [&] {
    for (const SentFrame& f : frames) {
      if (f.speed != client.Speed()) client.SetSpeed(static_cast<unsigned>(f.speed));
      if (!client.Exchange(f.chars)) std::printf("  (reference failed)\n");
    }
    client.SetSpeed(1200);
  };
  constexpr int kIdentifications = 5;
  l = r = Figures{};
  Measure(kIdentifications, {identify, nullptr, linkSleeps, linkCalls},
          {clientIdentify, nullptr, clientSleeps}, l, r);
  PrintIdentification(kIdentifications, l, r);

  CloseRadioPort();
  ports.Release();
  SetPlatform(nullptr);
  for (const pid_t pid : {sim, referenceSim}) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  std::filesystem::current_path("/");
  std::filesystem::remove_all(dir);
  return 0;
}
