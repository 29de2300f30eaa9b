/*
 * Forks the work, looks every 10 ms whether the child has ended, and kills and reaps it at the
 * limit.
 */
#include "platform/posix/bounded_child.h"

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr int kPollMs = 10;

}  // namespace

bool RunInChildWithin(int limitMs, const std::function<void()>& work) {
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    // Its own bound too, should the one waiting for it be ended first.
    alarm(static_cast<unsigned>(limitMs / 1000 + 2));
    work();
    // _exit skips the exit handlers and stdio buffers copied from the parent.
    _exit(0);
  }
  // Counts pauses, not clock time: a limit of 25 gives up at waited = 30.
  for (int waited = 0;; waited += kPollMs) {
    int status = 0;
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (done < 0 || waited >= limitMs) break;
    const timespec pause{0, kPollMs * 1000000L};
    nanosleep(&pause, nullptr);
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return false;
}
