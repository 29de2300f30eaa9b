#include "platform/posix/termios_serial_ports.h"

#include "platform/posix/marked_input.h"
#include "platform/posix/serial_device_list.h"
#include "platform/posix/termios_line_settings.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <fstream>
#include <vector>

namespace {

constexpr uint16_t kCom2Base = 0x2F8;
constexpr uint8_t kLatch = 0x80;
constexpr uint8_t kIdleLineStatus = 0x60;  // transmitter empty
constexpr uint8_t kDataReady = 0x01;
constexpr size_t kLatencySamples = 16;
constexpr size_t kLatencySamplesNeeded = 8;
constexpr int64_t kTenthNs = 100000000;  // the grain of a read's own wait (VTIME)
// The kernel counts that wait in its own ticks (4 ms at 250 Hz): a read's
// wait ends this much before the deadline at the latest.
constexpr int64_t kReadWaitMarginNs = 5000000;
// A reply's longest frame; a count beyond it is not a reply's.
constexpr size_t kMaxCharactersAwaited = 530;

int64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

timespec ToTimespec(int64_t ns) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(ns / 1000000000);
  ts.tv_nsec = static_cast<long>(ns % 1000000000);
  return ts;
}

void SleepUntil(int64_t ns) {
  const timespec until = ToTimespec(ns);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

std::string GroupOfDevice(const std::string& path) {
  struct stat st{};
  if (stat(path.c_str(), &st) == 0) {
    if (const group* g = getgrgid(st.st_gid); g != nullptr && g->gr_gid != 0) return g->gr_name;
  }
  return "dialout";
}

std::string ReadSmallFile(const std::string& path) {
  std::ifstream in(path);
  std::string value;
  std::getline(in, value);
  return value;
}

bool WriteSmallFile(const std::string& path, const std::string& value) {
  std::ofstream out(path);
  out << value << '\n';
  out.flush();
  return static_cast<bool>(out);
}

// The sysfs knob of FTDI-style adapters, which hold received characters back
// for up to this many milliseconds (16 by default).
std::string LatencyTimerFile(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return "";
  std::string name = real;
  std::free(real);
  name = name.substr(name.find_last_of('/') + 1);
  const std::string file = "/sys/class/tty/" + name + "/device/latency_timer";
  return access(file.c_str(), W_OK) == 0 ? file : "";
}

}  // namespace

struct TermiosSerialPorts::Device {
  std::string name;  // "COM1"
  std::string path;
  int fd = -1;
  bool triedThisExchange = false;
  uint32_t openings = 0;  // times the device was opened, for DeviceOpenings
  SerialProblem problem;

  // The UART's registers as the program last wrote them.
  uint8_t lineControl = 0x03, divisorLow = 12, divisorHigh = 0, interruptEnable = 0;
  // The settings as last applied, and how long a read waits for a first
  // character in them (tenths of a second; 0 returns at once).
  termios settings{};
  int readWaitTenths = 0;

  // Put back on Release.
  termios original{};
  bool haveOriginal = false;
  serial_struct originalSerial{};
  bool haveSerial = false;
  std::string latencyFile, originalLatency;

  std::deque<DeviceChar> received;
  MarkedInputDecoder decoder;
  serial_icounter_struct counts{};
  bool haveCounts = false;

  bool awaitingAnswer = false;
  int64_t transmittedAt = 0;
  std::array<int32_t, kLatencySamples> samples{};
  size_t sampleCount = 0, nextSample = 0;

  // Starts on fd, open and set up, with nothing received yet.
  void Use(int openFd) {
    fd = openFd;
    problem = {};
    received.clear();
    decoder.Reset();
    awaitingAnswer = false;
  }
  int DataBits() const { return 5 + (lineControl & 3); }
  unsigned Speed() const {
    const unsigned divisor = static_cast<unsigned>(divisorHigh) << 8 | divisorLow;
    return 115200u / (divisor == 0 ? 1u : divisor);
  }
  int64_t CharacterNs() const {
    const int bits = 1 + DataBits() + ((lineControl & 0x08) ? 1 : 0) + ((lineControl & 0x04) ? 2 : 1);
    return static_cast<int64_t>(bits) * 1000000000 / Speed();
  }
};

TermiosSerialPorts::TermiosSerialPorts(std::string com1Device, std::string com2Device) {
  const std::string paths[2] = {std::move(com1Device), std::move(com2Device)};
  for (int i = 0; i < 2; ++i) {
    devices_[i] = std::make_unique<Device>();
    devices_[i]->name = i == 0 ? "COM1" : "COM2";
    devices_[i]->path = paths[i];
    given_[i] = paths[i];
  }
}

TermiosSerialPorts::~TermiosSerialPorts() { Release(); }

TermiosSerialPorts::Device& TermiosSerialPorts::DeviceAt(uint16_t port) {
  return *devices_[DeviceIndex(port)];
}

int TermiosSerialPorts::DeviceIndex(uint16_t port) { return (port & ~7u) == kCom2Base ? 1 : 0; }

namespace {

void ApplyLineSettings(int fd, uint8_t lineControl, unsigned speed, termios& t) {
  if (tcgetattr(fd, &t) != 0) return;
  SetLineSettings(t, lineControl, speed);
  tcsetattr(fd, TCSANOW, &t);
}

void PutDeviceBack(int fd, const termios* original, const serial_struct* serial, const std::string& latencyFile,
                   const std::string& latency) {
  if (original != nullptr) tcsetattr(fd, TCSANOW, original);
  if (serial != nullptr) {
    serial_struct s = *serial;
    ioctl(fd, TIOCSSERIAL, &s);
  }
  if (!latencyFile.empty() && !latency.empty()) WriteSmallFile(latencyFile, latency);
  ioctl(fd, TIOCNXCL);
  close(fd);
}

}  // namespace

SerialProblem DeviceOpenProblem(const std::string& path, int err) {
  SerialProblem p{SerialCause::CannotOpen, path, "", err};
  switch (err) {
    case EACCES:
    case EPERM:
      p.cause = SerialCause::NoPermission;
      p.group = GroupOfDevice(path);
      break;
    case EBUSY:
      p.cause = SerialCause::InUse;
      break;
    case ENOENT:
    case ENODEV:
    case ENXIO:
      p.cause = SerialCause::Missing;
      break;
    case EIO:
      p.cause = SerialCause::NoPort;
      break;
    default:
      break;
  }
  return p;
}

bool TermiosSerialPorts::EnsureOpen(Device& d) {
  if (d.fd >= 0) return true;
  // One try per exchange: a missing adapter costs one open call, not one per tick.
  if (d.triedThisExchange) return false;
  d.triedThisExchange = true;
  if (d.path.empty()) {
    d.problem = {SerialCause::NoDevice, "", "", 0};
    return false;
  }
  const int fd = open(d.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    d.problem = DeviceOpenProblem(d.path, err);
    return false;
  }
  if (!isatty(fd)) {
    close(fd);
    d.problem = {SerialCause::NotSerial, d.path, "", 0};
    return false;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    d.problem = {SerialCause::InUse, d.path, "", 0};
    return false;
  }
  ioctl(fd, TIOCEXCL);
  d.haveOriginal = tcgetattr(fd, &d.original) == 0;
  d.haveSerial = ioctl(fd, TIOCGSERIAL, &d.originalSerial) == 0;
  if (d.haveSerial && !(d.originalSerial.flags & ASYNC_LOW_LATENCY)) {
    serial_struct s = d.originalSerial;
    s.flags |= ASYNC_LOW_LATENCY;
    ioctl(fd, TIOCSSERIAL, &s);
  }
  d.latencyFile = LatencyTimerFile(d.path);
  d.originalLatency = d.latencyFile.empty() ? "" : ReadSmallFile(d.latencyFile);
  if (!d.latencyFile.empty() && d.originalLatency != "1" && !WriteSmallFile(d.latencyFile, "1")) {
    d.latencyFile.clear();
  }
  d.haveCounts = ioctl(fd, TIOCGICOUNT, &d.counts) == 0;
  ApplyLineSettings(fd, d.lineControl, d.Speed(), d.settings);
  d.readWaitTenths = 0;
  tcflush(fd, TCIOFLUSH);
  // Opened without waiting for a carrier; from now on a read may wait for
  // its character itself (with VTIME), which a non-blocking one cannot.
  if (const int flags = fcntl(fd, F_GETFL); flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  d.Use(fd);
  ++d.openings;
  if (watch_ != nullptr) watch_->DeviceOpened(d.name == "COM2" ? 2 : 1, fd);
  return true;
}

void TermiosSerialPorts::TellClosed(const Device& d) {
  if (watch_ != nullptr) watch_->DeviceClosed(d.name == "COM2" ? 2 : 1);
}

void TermiosSerialPorts::AdoptDevice(int com, int fd) {
  Device& d = *devices_[com == 2 ? 1 : 0];
  if (d.fd >= 0) close(d.fd);
  d.Use(fd);
  d.haveCounts = ioctl(fd, TIOCGICOUNT, &d.counts) == 0;
  // The settings as the other process left them, its reads' wait too.
  if (tcgetattr(fd, &d.settings) == 0) d.readWaitTenths = d.settings.c_cc[VTIME];
  // What the other process's last exchange left on the line is not ours.
  tcflush(fd, TCIOFLUSH);
}

// The device went away (adapter unplugged, simulator ended): close it and let
// the line behave as an absent UART; the next exchange tries to open it again.
void TermiosSerialPorts::LoseDevice(Device& d) {
  TellClosed(d);
  close(d.fd);
  d.fd = -1;
  d.triedThisExchange = true;
  d.problem = {SerialCause::Lost, d.path, "", 0};
}

void TermiosSerialPorts::PullInput(Device& d) {
  uint8_t buffer[512];
  {
    ++receiveCalls_;
    const ssize_t n = read(d.fd, buffer, sizeof buffer);
    // An empty queue reads as 0 (at once, or when the read's own wait ran
    // out); a hang-up shows in poll.
    if (n == 0 || (n < 0 && (errno == EAGAIN || errno == EINTR))) return;
    if (n < 0) {
      LoseDevice(d);
      return;
    }
    const int64_t now = NowNs();
    if (d.awaitingAnswer) {
      d.awaitingAnswer = false;
      const int64_t late = std::max<int64_t>(0, now - d.transmittedAt - d.CharacterNs());
      d.samples[d.nextSample] = static_cast<int32_t>(std::min<int64_t>(late / 1000, INT32_MAX));
      d.nextSample = (d.nextSample + 1) % kLatencySamples;
      d.sampleCount = std::min(d.sampleCount + 1, kLatencySamples);
    }
    // The error counters tell a framing error from a parity error and show
    // overruns, which are not marked in the data.
    int frames = 0, parities = 0;
    bool overrun = false;
    if (d.haveCounts) {
      serial_icounter_struct counts{};
      ++receiveCalls_;
      if (ioctl(d.fd, TIOCGICOUNT, &counts) == 0) {
        frames = (counts.frame - d.counts.frame) + (counts.brk - d.counts.brk);
        parities = counts.parity - d.counts.parity;
        overrun = counts.overrun != d.counts.overrun || counts.buf_overrun != d.counts.buf_overrun;
        d.counts = counts;
      }
    }
    // What a full read left in the queue comes at the next wait.
    d.decoder.Feed(std::span<const uint8_t>(buffer, static_cast<size_t>(n)), frames, parities, overrun,
                   static_cast<uint8_t>((1u << d.DataBits()) - 1), d.received);
  }
}

void TermiosSerialPorts::SetReadWait(Device& d, int tenths) {
  if (d.readWaitTenths == tenths) return;
  d.settings.c_cc[VTIME] = static_cast<cc_t>(tenths);
  ++receiveCalls_;
  // Taken as set even when tcsetattr reports that some other setting did
  // not take (a pseudo-terminal's parity): a read that does not wait after
  // all returns at once, and the ppoll after it waits instead.
  tcsetattr(d.fd, TCSANOW, &d.settings);
  d.readWaitTenths = tenths;
}

uint8_t TermiosSerialPorts::In(uint16_t port) {
  Device& d = DeviceAt(port);
  const bool latch = (d.lineControl & kLatch) != 0;
  switch (port & 7) {
    case 0:
      if (latch) return d.divisorLow;
      active_ = DeviceIndex(port);
      if (!EnsureOpen(d) || d.received.empty()) return 0;
      {
        const uint8_t ch = d.received.front().ch;
        d.received.pop_front();
        return ch;
      }
    case 1:
      return latch ? d.divisorHigh : d.interruptEnable;
    case 3:
      return d.lineControl;
    case 5:
      active_ = DeviceIndex(port);
      if (!EnsureOpen(d) || d.received.empty()) return kIdleLineStatus;
      return static_cast<uint8_t>(kIdleLineStatus | kDataReady | d.received.front().errors);
    default:
      return 0;
  }
}

void TermiosSerialPorts::Out(uint16_t port, uint8_t value) {
  Device& d = DeviceAt(port);
  const bool latch = (d.lineControl & kLatch) != 0;
  switch (port & 7) {
    case 0:
      if (latch) {
        d.divisorLow = value;
      } else if (active_ = DeviceIndex(port); EnsureOpen(d)) {
        const uint8_t ch = static_cast<uint8_t>(value & ((1u << d.DataBits()) - 1));
        const ssize_t n = write(d.fd, &ch, 1);
        if (n == 1) {
          d.awaitingAnswer = true;
          d.transmittedAt = NowNs();
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
          LoseDevice(d);
        }
      }
      break;
    case 1:
      if (latch) d.divisorHigh = value;
      else d.interruptEnable = value;
      break;
    case 3:
      d.lineControl = value;
      if (!(value & kLatch) && d.fd >= 0) {
        ApplyLineSettings(d.fd, d.lineControl, d.Speed(), d.settings);
        d.readWaitTenths = 0;
      }
      break;
    default:
      break;
  }
}

void TermiosSerialPorts::BeginExchange() {
  for (auto& d : devices_) {
    d->triedThisExchange = false;
    // A device lost is opened again here, before the exchange's first
    // character, so that the link can tell the exchange goes to a device
    // opened anew (DeviceOpenings) before anything of it is sent.
    if (d->fd < 0 && d->openings > 0) EnsureOpen(*d);
  }
  // Deadlines are counted in ticks of 52 us at 9600 bits per second; the
  // default timer slack of 50 us would nearly add one to each.
  savedTimerSlack_ = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
  prctl(PR_SET_TIMERSLACK, 1000UL, 0, 0, 0);
}

void TermiosSerialPorts::EndExchange() {
  if (savedTimerSlack_ > 0) prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(savedTimerSlack_), 0, 0, 0);
  savedTimerSlack_ = -1;
}

int64_t TermiosSerialPorts::LineNowNs() { return NowNs(); }

bool TermiosSerialPorts::WaitReceive(uint16_t base, int64_t deadlineNs) {
  active_ = DeviceIndex(base);
  Device& d = *devices_[active_];
  if (!EnsureOpen(d)) {
    ++sleeps_;
    ++receiveCalls_;
    SleepUntil(deadlineNs);
    return false;
  }
  if (!d.received.empty()) return true;
  // A deadline a tenth of a second or more away: one read that waits for
  // the character itself, never past the deadline. What is left of the
  // wait, and a shorter one, is one ppoll (which also sees a hang-up).
  if (const int64_t tenths = (deadlineNs - NowNs() - kReadWaitMarginNs) / kTenthNs; tenths > 0) {
    SetReadWait(d, static_cast<int>(std::min<int64_t>(tenths, 255)));
    ++sleeps_;
    PullInput(d);
    if (d.fd < 0) {
      SleepUntil(deadlineNs);
      return false;
    }
    if (!d.received.empty()) return true;
  }
  for (;;) {
    const int64_t now = NowNs();
    pollfd fd{d.fd, POLLIN, 0};
    const timespec wait = ToTimespec(std::max<int64_t>(0, deadlineNs - now));
    ++sleeps_;
    ++receiveCalls_;
    const int ready = ppoll(&fd, 1, &wait, nullptr);
    if (ready < 0 && errno != EINTR) {
      SleepUntil(deadlineNs);  // not a reason to let the wait end early
      return false;
    }
    if (ready > 0) {
      PullInput(d);
      if (d.fd >= 0 && (fd.revents & (POLLHUP | POLLERR | POLLNVAL))) LoseDevice(d);
      if (d.fd < 0) {
        SleepUntil(deadlineNs);
        return false;
      }
      if (!d.received.empty()) return true;
    }
    if (NowNs() >= deadlineNs) return false;
  }
}

bool TermiosSerialPorts::WaitReceiveSeveral(uint16_t base, int64_t deadlineNs, size_t count) {
  active_ = DeviceIndex(base);
  Device& d = *devices_[active_];
  if (count > 1 && d.fd >= 0 && d.received.empty()) {
    const int64_t latency = std::max<int64_t>(0, ReceiveLatencyMicros()) * 1000;
    const int64_t all = static_cast<int64_t>(std::min<size_t>(count, kMaxCharactersAwaited) - 1) * d.CharacterNs();
    ++sleeps_;
    ++receiveCalls_;
    SleepUntil(std::min(deadlineNs, NowNs() + all + latency));
    PullInputBefore(d, deadlineNs);
    if (d.fd >= 0 && !d.received.empty()) return true;
  }
  return WaitReceive(base, deadlineNs);
}

// A read whose own wait (VTIME) cannot pass the deadline.
void TermiosSerialPorts::PullInputBefore(Device& d, int64_t deadlineNs) {
  const int64_t tenths = (deadlineNs - NowNs() - kReadWaitMarginNs) / kTenthNs;
  if (d.readWaitTenths > tenths) SetReadWait(d, static_cast<int>(std::clamp<int64_t>(tenths, 0, 255)));
  PullInput(d);
}

void TermiosSerialPorts::Release() {
  EndExchange();
  // The watch keeps its copies: the guardian, once the program is gone,
  // still finishes what the program's own end left owed to the radio.
  for (auto& d : devices_) CloseDevice(*d, false);
}

void TermiosSerialPorts::CloseDevice(Device& d, bool tell) {
  if (d.fd < 0) return;
  if (tell) TellClosed(d);
  PutDeviceBack(d.fd, d.haveOriginal ? &d.original : nullptr, d.haveSerial ? &d.originalSerial : nullptr,
                d.latencyFile, d.originalLatency);
  d.fd = -1;
  d.received.clear();
}

bool TermiosSerialPorts::BindDevice(int com, const std::string& device) {
  Device& d = *devices_[com == 2 ? 1 : 0];
  CloseDevice(d, true);
  d.path = device;
  d.problem = {};
  d.triedThisExchange = false;
  d.decoder.Reset();
  d.awaitingAnswer = false;
  d.sampleCount = 0;
  return true;
}

std::vector<std::string> TermiosSerialPorts::DeviceChoices() const {
  std::vector<std::string> likely, others;
  for (const SerialDeviceInfo& d : ListSerialDevices()) {
    (IsUsbSerialAdapter(d) ? likely : others).push_back(LastingDeviceName(d));
  }
  likely.insert(likely.end(), others.begin(), others.end());
  // The devices the ports were given stay choices, so that a port bound away
  // from its own can be bound back.
  for (const std::string& given : given_) {
    if (!given.empty() && std::find(likely.begin(), likely.end(), given) == likely.end()) likely.push_back(given);
  }
  return likely;
}

int32_t TermiosSerialPorts::ReceiveLatencyMicros() const {
  const Device& d = *devices_[active_];
  if (d.sampleCount < kLatencySamplesNeeded) return -1;
  std::vector<int32_t> sorted(d.samples.begin(), d.samples.begin() + static_cast<long>(d.sampleCount));
  std::sort(sorted.begin(), sorted.end());
  // The median: a slow adapter holds back every character alike, while a
  // loaded machine only makes some come late, and that is not the adapter's.
  return sorted[sorted.size() / 2];
}

bool TermiosSerialPorts::OpenDevice(int com) {
  Device& d = *devices_[com == 2 ? 1 : 0];
  d.triedThisExchange = false;
  return EnsureOpen(d);
}

SerialProblem TermiosSerialPorts::DeviceProblem(int com) const { return devices_[com == 2 ? 1 : 0]->problem; }

uint32_t TermiosSerialPorts::DeviceOpenings(int com) const { return devices_[com == 2 ? 1 : 0]->openings; }

std::string TermiosSerialPorts::DevicePath(int com) const { return devices_[com == 2 ? 1 : 0]->path; }
