// What the simulated radio costs and how true its timing is. Prints
//   - in process (SimSerialPorts on the headless clock, driven by the
//     program's packet layer): simulated line seconds per CPU second for a
//     44-byte block read at 1200 and at 9600 bits per second;
//   - over a pseudo-terminal (radiosim --pace, a strict-echo client): the
//     ratio of wall time to the line's own time (10 bits a character sent or
//     received, plus 28 quiet ticks before each request) for the same read,
//     and the CPU time radiosim and the client used, as percent of the wall.
// Usage: sim_bench [path-to-radiosim]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <sys/prctl.h>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "radiolink/bus_packet.h"
#include "radiolink/serial_driver.h"
#include "sim/radio_protocol.h"
#include "sim/sim_serial_ports.h"

namespace {

using Clock = std::chrono::steady_clock;

// The 44-byte band-limit block read as the program reads it: chunks of 16,
// 16 and 12 bytes (counts 17, 17, 13).
constexpr int kChunkCounts[] = {17, 17, 13};
constexpr uint16_t kBlock = 0xB667;

double CpuSeconds(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Characters of one chunk's request and reply together.
int ChunkChars(int count) { return 13 + (2 * count + 13); }

double LineSeconds(int speed, int reads) {
  double s = 0;
  for (int count : kChunkCounts) s += ChunkChars(count) * 10.0 / speed + 28 / (2.0 * speed);
  return s * reads;
}

void InProcess(int speed) {
  HeadlessPlatform platform;
  SetPlatform(&platform);
  auto radio = std::make_shared<SimRadio>();
  auto owned = std::make_unique<SimSerialPorts>(radio);
  SimSerialPorts* ports = owned.get();
  platform.SetSerial(std::move(owned));
  ResetSerialDriverState();
  OpenRadioPort(1200, kLineControl7E1);
  uint8_t buffer[300] = {};
  BusStatus status = BusOk;
  if (speed == 9600) {
    buffer[0] = 0x00;
    buffer[1] = 0x30;
    ExchangePacket(status, buffer, 0, 2, 0x2E, kLeadByte, 2);
    SetBusSpeed(9600, kLineControl7E1);
  }
  constexpr int kReads = 200;
  const int64_t simStart = ports->NowNs();
  const double cpuStart = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
  int failures = 0;
  for (int r = 0; r < kReads; ++r) {
    uint16_t address = kBlock;
    for (int count : kChunkCounts) {
      ExchangePacket(status, buffer, address, static_cast<uint16_t>(count), 0x79, kLeadByte, 0);
      failures += status != BusOk;
      address = static_cast<uint16_t>(address + count - 1);
    }
  }
  const double cpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
  const double sim = static_cast<double>(ports->NowNs() - simStart) / 1e9;
  std::printf("in process, %4d bit/s: %d block reads, %.1f s simulated in %.3f s CPU: %.0f x real time%s\n", speed,
              kReads, sim, cpu, sim / cpu, failures ? " (FAILURES)" : "");
  SetPlatform(nullptr);
}

class PacedRadiosim {
 public:
  explicit PacedRadiosim(const std::string& binary) {
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      const int devnull = open("/dev/null", O_WRONLY);
      dup2(devnull, 2);
      execl(binary.c_str(), binary.c_str(), "--pace", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') path_.push_back(c);
    close(out[0]);
  }
  const std::string& Path() const { return path_; }
  // Stops it and returns the CPU seconds it used.
  double Stop() {
    kill(pid_, SIGTERM);
    int status = 0;
    rusage usage{};
    wait4(pid_, &status, 0, &usage);
    auto seconds = [](const timeval& tv) { return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
  }

 private:
  pid_t pid_ = -1;
  std::string path_;
};

class Client {
 public:
  explicit Client(const std::string& path) : fd_(open(path.c_str(), O_RDWR | O_NOCTTY)) {}
  ~Client() { close(fd_); }
  bool Ok() const { return fd_ >= 0; }
  void SetSpeed(int speed) {
    termios t{};
    tcgetattr(fd_, &t);
    cfmakeraw(&t);
    t.c_cflag |= CS7 | PARENB | CREAD | CLOCAL;
    cfsetispeed(&t, speed == 9600 ? B9600 : B1200);
    cfsetospeed(&t, speed == 9600 ? B9600 : B1200);
    tcsetattr(fd_, TCSANOW, &t);
  }
  // One exchange as the driver makes it: 28 quiet ticks, each character after
  // the previous one's echo, then the reply. True when all came back.
  bool Exchange(const std::vector<uint8_t>& request, size_t replyLength, int speed) {
    const auto quietNs = static_cast<long>(28 * 1e9 / (2.0 * speed));
    const timespec quiet{0, quietNs};
    nanosleep(&quiet, nullptr);
    uint8_t c;
    for (uint8_t ch : request) {
      if (write(fd_, &ch, 1) != 1 || !ReadOne(c) || c != ch) return false;
    }
    for (size_t i = 0; i < replyLength; ++i) {
      if (!ReadOne(c)) return false;
    }
    return true;
  }

 private:
  bool ReadOne(uint8_t& c) {
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, 2000) > 0 && read(fd_, &c, 1) == 1;
  }
  int fd_;
};

std::vector<uint8_t> ReadRequest(uint16_t address, uint8_t count) {
  const uint8_t bytes[5] = {0x00, 0x79, count, static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)};
  unsigned sum = 0;
  std::vector<uint8_t> chars = {kRequestLead};
  for (uint8_t b : bytes) {
    AppendEncodedByte(chars, b);
    sum += b;
  }
  AppendEncodedByte(chars, static_cast<uint8_t>(0x100 - (sum & 0xFF)));
  return chars;
}

void OverPty(const std::string& binary, int speed, int reads) {
  PacedRadiosim sim(binary);
  Client pc(sim.Path());
  if (sim.Path().empty() || !pc.Ok()) {
    std::printf("over a pseudo-terminal: radiosim did not start (%s)\n", binary.c_str());
    return;
  }
  pc.SetSpeed(1200);
  bool ok = true;
  if (speed == 9600) {
    std::vector<uint8_t> req = {kRequestLead};
    for (int b : {0x00, 0x2E, 0x02, 0x00, 0x00, 0x00, 0x30, 0xA0}) AppendEncodedByte(req, static_cast<uint8_t>(b));
    ok = pc.Exchange(req, 13, 1200);
    pc.SetSpeed(9600);
  }
  const double clientCpu0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
  const auto start = Clock::now();
  for (int r = 0; r < reads && ok; ++r) {
    uint16_t address = kBlock;
    for (int count : kChunkCounts) {
      ok = ok && pc.Exchange(ReadRequest(address, static_cast<uint8_t>(count)), 2 * count + 13, speed);
      address = static_cast<uint16_t>(address + count - 1);
    }
  }
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  const double clientCpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - clientCpu0;
  const double simCpu = sim.Stop();
  std::printf("radiosim --pace, %4d bit/s: %d block reads, wall / line time %.3f, "
              "CPU radiosim %.1f %%, client %.1f %% of the wall%s\n",
              speed, reads, wall / LineSeconds(speed, reads), 100 * simCpu / wall, 100 * clientCpu / wall,
              ok ? "" : " (FAILED)");
}

}  // namespace

int main(int argc, char** argv) {
  prctl(PR_SET_TIMERSLACK, 1UL);
  const std::string radiosim = argc > 1 ? argv[1] : std::string(VX_BINARY_DIR) + "/tools/radiosim/radiosim";
  InProcess(1200);
  InProcess(9600);
  OverPty(radiosim, 1200, 3);
  OverPty(radiosim, 9600, 10);
  return 0;
}
