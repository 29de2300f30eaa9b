#include "platform/posix/posix_platform.h"

#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

#include "platform/posix/machine_clock.h"
#include "platform/posix/posix_printer.h"
#include "platform/posix/terminal_mode.h"
#include "platform/posix/terminal_signals.h"

namespace {

// Keys decoded but not yet taken; past it the bytes wait in the terminal.
constexpr size_t kKeyBacklog = 32;
// What ends the program at the request for a larger window.
constexpr uint8_t kCtrlC = 3, kF10Scan = 0x44;

bool LocaleIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// Only the character type follows the machine's locale: number formats and
// the rest stay "C", as the program's texts expect. Without a UTF-8 locale
// the box drawing falls back to ASCII.
bool ChooseUtf8CharacterType() {
  std::setlocale(LC_CTYPE, "");
  if (LocaleIsUtf8()) return true;
  if (std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr && LocaleIsUtf8()) return true;
  std::setlocale(LC_CTYPE, "C");
  return false;
}

uint64_t ClockMs(clockid_t id) {
  timespec ts{};
  clock_gettime(id, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec / 1000000);
}

}  // namespace

PosixPlatform::PosixPlatform()
    : decoder_(FallbackKeyBindings()),
      serial_(std::make_unique<AbsentSerialPorts>()),
      printer_(std::make_unique<PosixPrinter>("", "PRINT")) {}

PosixPlatform::~PosixPlatform() { Shutdown(); }

bool PosixPlatform::Start(std::string* error) {
  if (started_) return true;
  inFd_ = fileno(stdin);
  if (!isatty(inFd_) || !isatty(fileno(stdout))) {
    if (error != nullptr) *error = "standard input and output must be a terminal";
    return false;
  }
  if (!SaveTerminalMode(inFd_)) {
    if (error != nullptr) *error = std::string("cannot read the terminal settings: ") + std::strerror(errno);
    return false;
  }
  InstallFailureHandlers();
  const bool unicode = ChooseUtf8CharacterType();
  if (!renderer_.Start(stdin, stdout, unicode, error)) {
    RemoveTerminalSignalHandlers();
    ForgetTerminalMode();
    return false;
  }
  SetTerminalRestoreBytes(fileno(stdout), renderer_.RestoreBytes());
  if (!InstallEndAndResizeHandlers()) {
    if (error != nullptr) *error = std::string("cannot watch for signals: ") + std::strerror(errno);
    renderer_.Stop();
    RemoveTerminalSignalHandlers();
    ForgetTerminalMode();
    return false;
  }
  decoder_ = TerminalKeyDecoder(renderer_.KeyBindings());
  started_ = true;
  // What a library prints on stderr (liblxi's "Error: Timeout") would land
  // in the middle of the screen, which the canvas then no longer knows:
  // while the screen is up, stdio's stderr writes nowhere when it is the
  // terminal. Raw writes to descriptor 2 (a sanitizer's report) go on.
  if (isatty(fileno(stderr))) {
    if (FILE* nowhere = std::fopen("/dev/null", "w")) {
      terminalStderr_ = stderr;
      stderr = nowhere;
    }
  }
  // A size change while the terminal was taken over would otherwise go unnoticed.
  renderer_.Resize();
  return true;
}

void PosixPlatform::SetSerial(std::unique_ptr<SerialPorts> ports) {
  serial_ = ports != nullptr ? std::move(ports) : std::make_unique<AbsentSerialPorts>();
}

void PosixPlatform::SetPrinter(std::unique_ptr<Printer> printer) {
  if (printer != nullptr) printer_ = std::move(printer);
}

void PosixPlatform::Shutdown() {
  if (!started_) return;
  started_ = false;
  if (terminalStderr_ != nullptr) {
    std::fclose(stderr);
    stderr = terminalStderr_;
    terminalStderr_ = nullptr;
  }
  renderer_.Stop();
  RestoreTerminalModeNow();
  RemoveTerminalSignalHandlers();
  ForgetTerminalMode();
  decoder_.Reset();
}

int PosixPlatform::EndRequest() const {
  return PendingEndSignal() != 0 ? PendingEndSignal() : endAsked_ ? kEndedByTechnician : 0;
}

void PosixPlatform::SetEndAllowanceMs(int ms) { SetEndAllowance(ms); }

bool PosixPlatform::IsMonochrome() const { return renderer_.Colours() == TerminalColours::Monochrome; }

bool PosixPlatform::DisplayHidden() const { return started_ && !renderer_.WindowLargeEnough(); }

void PosixPlatform::SetTooSmallWords(TooSmallWords words) { renderer_.SetTooSmallWords(std::move(words)); }

bool PosixPlatform::KeyAvailable() const { return decoder_.HasOutput() && renderer_.WindowLargeEnough(); }

void PosixPlatform::Present() {
  if (started_) renderer_.Present(video_);
}

void PosixPlatform::ReadTerminal() {
  uint8_t buf[64];
  const ssize_t n = read(inFd_, buf, sizeof buf);
  if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
    // The terminal is gone: as a hang-up, and never polled again (it would
    // stay readable).
    terminalLost_ = true;
    RequestEndSignal(SIGHUP);
    return;
  }
  if (n <= 0) return;
  const uint64_t now = MonotonicMs();
  if (!renderer_.WindowLargeEnough()) {
    // Keys typed at the request for a larger window are dropped, all but
    // F10 and Ctrl-C: a window that cannot grow must not hold the
    // technician in.
    bool extended = false;
    for (ssize_t i = 0; i < n; ++i) {
      if (buf[i] == kCtrlC) endAsked_ = true;
      decoder_.Feed(buf[i], now);
      while (decoder_.HasOutput()) {
        const uint8_t c = decoder_.PopOutput();
        if (extended && c == kF10Scan) endAsked_ = true;
        extended = !extended && c == 0;
      }
    }
    return;
  }
  for (ssize_t i = 0; i < n; ++i) decoder_.Feed(buf[i], now);
}

void PosixPlatform::Pump(int timeoutMs, bool watchKeys) {
  if (!started_) {
    if (timeoutMs > 0) {
      timespec ts{timeoutMs / 1000, static_cast<long>(timeoutMs % 1000) * 1000000L};
      nanosleep(&ts, nullptr);
    }
    return;
  }
  watchKeys = watchKeys && !terminalLost_ && decoder_.OutputSize() < kKeyBacklog;
  // Without reading keys the terminal is still watched for a hang-up, so
  // that a closed window is noticed in the middle of a delay too.
  pollfd fds[2] = {{TerminalSignalFd(), POLLIN, 0}, {inFd_, static_cast<short>(watchKeys ? POLLIN : 0), 0}};
  const int ready = poll(fds, terminalLost_ ? 1 : 2, timeoutMs);
  if (ready > 0 && fds[0].revents != 0) DrainTerminalSignals();
  if (!watchKeys && !terminalLost_ && ready > 0 && (fds[1].revents & (POLLHUP | POLLERR)) != 0) {
    terminalLost_ = true;
    RequestEndSignal(SIGHUP);
  }
  if (TakeWindowResize()) {
    renderer_.Resize();
    if (!renderer_.WindowLargeEnough()) decoder_.Reset();
    Present();
  }
  if (watchKeys && ready > 0 && fds[1].revents != 0) ReadTerminal();
  decoder_.Expire(MonotonicMs());
}

bool PosixPlatform::KeyReady() {
  Pump(0, true);
  // Keys typed before an end request are not acted on.
  return PendingEndSignal() == 0 && KeyAvailable();
}

void PosixPlatform::WaitForKey(int maxMs) {
  Present();
  const uint64_t deadline = MonotonicMs() + static_cast<uint64_t>(maxMs > 0 ? maxMs : 0);
  // One poll a wake-up: what is already there is looked at without one,
  // and the poll that sleeps also takes what arrives.
  for (bool slept = false;; slept = true) {
    if (PendingEndSignal() != 0) throw EndRequested{PendingEndSignal()};
    if (endAsked_) throw EndRequested{kEndedByTechnician};
    if (KeyAvailable()) return;
    const uint64_t now = MonotonicMs();
    if (slept && now >= deadline) return;
    int timeout = now >= deadline ? 0 : static_cast<int>(deadline - now);
    const int expiry = decoder_.MsUntilExpiry(now);
    if (expiry >= 0 && expiry < timeout) timeout = expiry;
    Pump(timeout, true);
  }
}

uint8_t PosixPlatform::ReadChar() {
  while (!KeyReady()) WaitForKey(1000);
  return decoder_.PopOutput();
}

void PosixPlatform::SleepMs(int ms) {
  Present();
  const uint64_t deadline = MonotonicMs() + static_cast<uint64_t>(ms > 0 ? ms : 0);
  for (uint64_t now = MonotonicMs(); now < deadline; now = MonotonicMs()) {
    Pump(static_cast<int>(deadline - now), false);
  }
}

TimeOfDay PosixPlatform::Now() { return MachineTimeOfDay(); }

CalendarDate PosixPlatform::Today() { return MachineDate(); }

uint64_t PosixPlatform::MonotonicMs() { return ClockMs(CLOCK_MONOTONIC); }

void PosixPlatform::Beep() {
  if (started_) renderer_.Bell();
}
