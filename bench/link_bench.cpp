// The radio link over a pseudo-terminal against radiosim pacing at the line's
// own speed: how much longer than the line itself the program takes (the
// line's time is 10 bits for every character sent or received, plus the
// 28-tick quiet gap before each request), and how much processor time it uses
// meanwhile. Targets: at most 1.05 at 1200 bits per second, 1.10 at 9600 and
// for the bandwidth screen's opening sequence; processor under 25 % of the
// wall time.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "files/configuration.h"
#include "platform/posix/line_platform.h"
#include "platform/posix/termios_serial_ports.h"
#include "radiolink/bus_packet.h"
#include "radiolink/radio_commands.h"
#include "radiolink/radio_link_state.h"
#include "radiolink/serial_driver.h"

extern char** environ;

namespace {

double gLineSeconds = 0;

void CountLineTime(PacketDirection direction, std::span<const uint8_t> chars, BusStatus, int) {
  const BusTiming& t = gSerialDriver.Timing;
  gLineSeconds += static_cast<double>(chars.size()) * 10.0 / t.BusSpeed;
  if (direction == PacketDirection::Request) gLineSeconds += kQuietTicks * t.TickCount / 1193180.0;
}

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Figures {
  double line = 0, wall = 0, cpu = 0;
};

// Runs body repeats times; only its own time is counted.
Figures Measure(int repeats, const std::function<void()>& body, const std::function<void()>& between) {
  Figures f;
  for (int i = 0; i < repeats; ++i) {
    gLineSeconds = 0;
    const double cpu = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    body();
    f.wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    f.cpu += CpuSeconds() - cpu;
    f.line += gLineSeconds;
    if (gBusStatusVariable != BusOk) std::printf("  (a bus error happened: status %d)\n", gBusStatusVariable);
    if (between) between();
  }
  return f;
}

void Print(const char* name, double target, const Figures& f) {
  const double ratio = f.wall / f.line;
  std::printf("%-40s line %8.1f ms  wall %8.1f ms  ratio %.3f (target %.2f %s)  cpu %5.1f %% (target 25 %% %s)\n",
              name, f.line * 1e3, f.wall * 1e3, ratio, target, ratio <= target ? "met" : "MISSED",
              100 * f.cpu / f.wall, f.cpu / f.wall < 0.25 ? "met" : "MISSED");
}

pid_t StartRadiosim(std::string& device) {
  const std::string path = std::string(VX_BINARY_DIR) + "/tools/radiosim/radiosim";
  int out[2];
  if (pipe(out) != 0) return 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>("--pace"), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ) != 0) pid = 0;
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  pollfd fd = {out[0], POLLIN, 0};
  char c = 0;
  while (pid > 0 && poll(&fd, 1, 5000) > 0 && read(out[0], &c, 1) == 1 && c != '\n') device += c;
  close(out[0]);
  return pid;
}

}  // namespace

int main() {
  std::string device;
  const pid_t sim = StartRadiosim(device);
  if (sim <= 0 || device.empty()) {
    std::fprintf(stderr, "link_bench: radiosim did not start (build it first)\n");
    return 1;
  }
  auto owned = std::make_unique<TermiosSerialPorts>(device, "");
  TermiosSerialPorts& ports = *owned;
  LinePlatform platform(std::move(owned));
  SetPlatform(&platform);
  gConfig.RadioPort = 1;
  OpenRadioPort(1200, kLineControl8N1);
  if (!ports.OpenDevice(1)) {
    std::fprintf(stderr, "link_bench: %s\n", ports.DeviceError(1).c_str());
    return 1;
  }
  gPacketLayer.Observer = CountLineTime;
  std::array<uint8_t, 44> block{};
  auto readBlock = [&] { ReadRadioBlock(block, 44, 0xB667); };

  std::printf("radio link over %s, radiosim pacing at the line's speed\n", device.c_str());
  UseLowSpeed();
  SendStop();
  Print("44-byte block read at 1200", 1.05, Measure(5, readBlock, nullptr));
  RadioHighSpeed();
  UseHighSpeed();
  Print("44-byte block read at 9600", 1.10, Measure(20, readBlock, nullptr));
  CloseScreenLink();
  uint8_t selector = 0;
  Print("bandwidth screen opening sequence", 1.10,
        Measure(
            5,
            [&] {
              OpenLinkRadioSpeedFirst();
              readBlock();
              ReadRadioByte(selector, 4);
            },
            CloseScreenLink));
  std::printf("echo latency of the line beyond the character time: %d us\n", ports.ReceiveLatencyMicros());

  CloseRadioPort();
  ports.Release();
  SetPlatform(nullptr);
  kill(sim, SIGTERM);
  waitpid(sim, nullptr, 0);
  return 0;
}
