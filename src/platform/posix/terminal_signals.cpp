#include "platform/posix/terminal_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <exception>

#include "platform/posix/terminal_mode.h"

namespace {

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kFailureSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT, SIGSYS};

struct SignalState {
  int pipe[2] = {-1, -1};
  volatile sig_atomic_t endSignal = 0;
  volatile sig_atomic_t allowanceMs = kDefaultEndAllowanceMs;
  volatile sig_atomic_t resized = 0;
  struct sigaction oldEnd[3] = {};
  struct sigaction oldFailure[7] = {};
  struct sigaction oldResize = {};
  struct sigaction oldAlarm = {};
  bool failureInstalled = false;
  bool endInstalled = false;
  std::terminate_handler oldTerminate = nullptr;
};
SignalState gSignals;

void Wake() {
  const int savedErrno = errno;
  const char c = 1;
  if (gSignals.pipe[1] >= 0) {
    [[maybe_unused]] const ssize_t n = write(gSignals.pipe[1], &c, 1);
  }
  errno = savedErrno;
}

void DieNow(int sig) {
  RestoreTerminalModeNow();
  EndBySignal(sig);
}

// Starts the count after which the program is ended by force.
void ArmEndTimer(int ms) {
  itimerval t = {};
  const int armed = ms > 0 ? ms : 1;
  t.it_value.tv_sec = armed / 1000;
  t.it_value.tv_usec = (armed % 1000) * 1000;
  setitimer(ITIMER_REAL, &t, nullptr);
}

void OnEnd(int sig) {
  const int savedErrno = errno;
  if (gSignals.endSignal == 0) {
    gSignals.endSignal = sig;
    ArmEndTimer(gSignals.allowanceMs);
  }
  Wake();
  errno = savedErrno;
}

void OnAlarm(int) { DieNow(gSignals.endSignal != 0 ? gSignals.endSignal : SIGTERM); }

void OnResize(int) {
  gSignals.resized = 1;
  Wake();
}

void OnFailure(int sig) {
  RestoreTerminalModeNow();
  EndBySignal(sig);
}

void OnTerminate() {
  RestoreTerminalModeNow();
  // The default handler names the exception on the restored terminal.
  if (gSignals.oldTerminate != nullptr) gSignals.oldTerminate();
  std::abort();
}

void Handle(int sig, void (*handler)(int), int flags, struct sigaction* old) {
  struct sigaction sa = {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  sigaction(sig, &sa, old);
}

bool MakePipe() {
  if (gSignals.pipe[0] >= 0) return true;
  if (pipe(gSignals.pipe) != 0) return false;
  for (int fd : gSignals.pipe) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  return true;
}

}  // namespace

void InstallFailureHandlers() {
  if (gSignals.failureInstalled) return;
  for (size_t i = 0; i < std::size(kFailureSignals); ++i) {
    Handle(kFailureSignals[i], OnFailure, SA_RESETHAND | SA_NODEFER, &gSignals.oldFailure[i]);
  }
  gSignals.oldTerminate = std::set_terminate(OnTerminate);
  gSignals.failureInstalled = true;
}

bool InstallEndAndResizeHandlers() {
  if (gSignals.endInstalled) return true;
  if (!MakePipe()) return false;
  gSignals.endSignal = 0;
  gSignals.resized = 0;
  for (size_t i = 0; i < std::size(kEndSignals); ++i) Handle(kEndSignals[i], OnEnd, SA_RESTART, &gSignals.oldEnd[i]);
  Handle(SIGWINCH, OnResize, SA_RESTART, &gSignals.oldResize);
  Handle(SIGALRM, OnAlarm, SA_RESTART, &gSignals.oldAlarm);
  gSignals.endInstalled = true;
  return true;
}

void RemoveTerminalSignalHandlers() {
  if (gSignals.endInstalled) {
    itimerval off = {};
    setitimer(ITIMER_REAL, &off, nullptr);
    for (size_t i = 0; i < std::size(kEndSignals); ++i) sigaction(kEndSignals[i], &gSignals.oldEnd[i], nullptr);
    sigaction(SIGWINCH, &gSignals.oldResize, nullptr);
    sigaction(SIGALRM, &gSignals.oldAlarm, nullptr);
    gSignals.endInstalled = false;
  }
  if (gSignals.failureInstalled) {
    for (size_t i = 0; i < std::size(kFailureSignals); ++i) sigaction(kFailureSignals[i], &gSignals.oldFailure[i], nullptr);
    std::set_terminate(gSignals.oldTerminate);
    gSignals.failureInstalled = false;
  }
  for (int& fd : gSignals.pipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

int TerminalSignalFd() { return gSignals.pipe[0]; }

void DrainTerminalSignals() {
  char buf[64];
  while (gSignals.pipe[0] >= 0 && read(gSignals.pipe[0], buf, sizeof buf) > 0) {
  }
}

int PendingEndSignal() { return gSignals.endSignal; }

void RequestEndSignal(int sig) {
  if (gSignals.endSignal != 0) return;
  gSignals.endSignal = sig;
  if (gSignals.endInstalled) ArmEndTimer(gSignals.allowanceMs);
}

void SetEndAllowance(int ms) {
  gSignals.allowanceMs = ms;
  if (gSignals.endSignal != 0 && gSignals.endInstalled) ArmEndTimer(ms);
}

bool TakeWindowResize() {
  if (gSignals.resized == 0) return false;
  gSignals.resized = 0;
  return true;
}

void EndBySignal(int sig) {
  struct sigaction sa = {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  sigaction(sig, &sa, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  _exit(128 + sig);
}
