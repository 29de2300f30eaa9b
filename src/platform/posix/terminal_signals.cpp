#include "platform/posix/terminal_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <exception>

#include "platform/posix/terminal_mode.h"

namespace {

// Every signal whose default is to end the process and that says nothing of
// the program's own state: someone (a person, the system, a test) asks it to
// end. The real-time signals are added at run time.
constexpr int kEndSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,   SIGALRM, SIGUSR1, SIGUSR2, SIGPIPE,
                               SIGPROF, SIGVTALRM, SIGIO, SIGPWR, SIGXCPU, SIGSTKFLT};
// The program itself went wrong: nothing of it can be trusted any more.
constexpr int kFailureSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP};
constexpr int kSignalSlots = 65;

struct SignalState {
  int pipe[2] = {-1, -1};
  volatile sig_atomic_t endSignal = 0;
  volatile sig_atomic_t allowanceMs = kDefaultEndAllowanceMs;
  volatile sig_atomic_t resized = 0;
  std::array<struct sigaction, kSignalSlots> old = {};
  std::array<bool, kSignalSlots> replaced = {};
  struct sigaction oldResize = {};
  bool failureInstalled = false;
  bool endInstalled = false;
  // The count after which the program is ended by force; its expiry comes
  // as SIGALRM with SI_TIMER, which tells it from a SIGALRM someone sent.
  timer_t endTimer = {};
  bool haveTimer = false;
  // When the first request came, on the timer's clock.
  timespec requestedAt = {};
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

int64_t Ms(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000; }

// Only clock_gettime and timer_settime: both may be called in a handler.
void ArmEndTimer(int ms) {
  if (!gSignals.haveTimer) return;
  timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const int64_t limit = Ms(gSignals.requestedAt) + kEndLimitMs;
  const int64_t at = std::min<int64_t>(Ms(now) + (ms > 0 ? ms : 1), limit);
  itimerspec t = {};
  t.it_value.tv_sec = static_cast<time_t>(at / 1000);
  t.it_value.tv_nsec = static_cast<long>(at % 1000) * 1000000L;
  // A time already past (never 0, which would disarm) expires at once.
  if (t.it_value.tv_sec <= 0 && t.it_value.tv_nsec <= 0) t.it_value.tv_nsec = 1;
  timer_settime(gSignals.endTimer, TIMER_ABSTIME, &t, nullptr);
}

void NoteRequest(int sig) {
  clock_gettime(CLOCK_MONOTONIC, &gSignals.requestedAt);
  gSignals.endSignal = sig;
}

void OnEnd(int sig) {
  const int savedErrno = errno;
  if (gSignals.endSignal == 0) {
    NoteRequest(sig);
    ArmEndTimer(gSignals.allowanceMs);
  }
  Wake();
  errno = savedErrno;
}

void OnEndOrTimer(int sig, siginfo_t* info, void*) {
  if (sig == SIGALRM && info != nullptr && info->si_code == SI_TIMER) {
    DieNow(gSignals.endSignal != 0 ? gSignals.endSignal : SIGTERM);
  }
  OnEnd(sig);
}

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

void Replace(int sig, struct sigaction& sa) {
  if (sig <= 0 || sig >= kSignalSlots) return;
  sigaction(sig, &sa, &gSignals.old[static_cast<size_t>(sig)]);
  gSignals.replaced[static_cast<size_t>(sig)] = true;
}

void PutBack(int sig) {
  if (sig <= 0 || sig >= kSignalSlots || !gSignals.replaced[static_cast<size_t>(sig)]) return;
  sigaction(sig, &gSignals.old[static_cast<size_t>(sig)], nullptr);
  gSignals.replaced[static_cast<size_t>(sig)] = false;
}

void ForEachEndSignal(void (*each)(int)) {
  for (int sig : kEndSignals) each(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) each(sig);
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

bool MakeEndTimer() {
  if (gSignals.haveTimer) return true;
  sigevent ev = {};
  ev.sigev_notify = SIGEV_SIGNAL;
  ev.sigev_signo = SIGALRM;
  gSignals.haveTimer = timer_create(CLOCK_MONOTONIC, &ev, &gSignals.endTimer) == 0;
  return gSignals.haveTimer;
}

}  // namespace

void InstallFailureHandlers() {
  if (gSignals.failureInstalled) return;
  struct sigaction sa = {};
  sa.sa_handler = OnFailure;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (int sig : kFailureSignals) Replace(sig, sa);
  gSignals.oldTerminate = std::set_terminate(OnTerminate);
  gSignals.failureInstalled = true;
}

bool InstallEndAndResizeHandlers() {
  if (gSignals.endInstalled) return true;
  if (!MakePipe() || !MakeEndTimer()) return false;
  gSignals.endSignal = 0;
  gSignals.resized = 0;
  ForEachEndSignal([](int sig) {
    struct sigaction sa = {};
    sa.sa_sigaction = OnEndOrTimer;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART | SA_SIGINFO;
    Replace(sig, sa);
  });
  struct sigaction resize = {};
  resize.sa_handler = OnResize;
  sigemptyset(&resize.sa_mask);
  resize.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &resize, &gSignals.oldResize);
  // A stop from outside would hold a keyed radio with the terminal taken
  // over; the keyboard cannot send one (its signals are off).
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  Replace(SIGTSTP, ignore);
  // A file grown to the size limit is a full disk, not a request to end:
  // its write fails (EFBIG) and the program says so and goes on.
  Replace(SIGXFSZ, ignore);
  gSignals.endInstalled = true;
  return true;
}

void RemoveTerminalSignalHandlers() {
  if (gSignals.endInstalled) {
    if (gSignals.haveTimer) {
      timer_delete(gSignals.endTimer);
      gSignals.haveTimer = false;
    }
    ForEachEndSignal(PutBack);
    sigaction(SIGWINCH, &gSignals.oldResize, nullptr);
    PutBack(SIGTSTP);
    PutBack(SIGXFSZ);
    gSignals.endInstalled = false;
  }
  if (gSignals.failureInstalled) {
    for (int sig : kFailureSignals) PutBack(sig);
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
  NoteRequest(sig);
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
