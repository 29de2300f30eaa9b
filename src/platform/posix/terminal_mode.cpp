/*
 * Holds the terminal's settings and closing bytes in one static record, so that
 * RestoreTerminalModeNow needs no allocation. SaveTerminalMode has to run before MakeInputRaw, or
 * the raw settings would be the ones saved. ForgetTerminalMode sets the descriptor to -1, which
 * makes a later restore do nothing.
 */
#include "platform/posix/terminal_mode.h"

#include "platform/posix/terminal_capabilities.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// Plain storage only: a signal handler reads it.
struct SavedMode {
  termios settings{};
  int fd = -1;
  int outFd = -1;
  char restore[256] = {};
  size_t restoreLength = 0;
};
SavedMode gSaved;

}  // namespace

bool SaveTerminalMode(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return false;
  gSaved.settings = t;
  gSaved.fd = fd;
  return true;
}

void MakeInputRaw(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return;
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP | INPCK | PARMRK | BRKINT);
  t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
  // A read returns as soon as one byte is there, with no timer.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &t);
}


void SetTerminalRestoreBytes(int outFd, std::string_view bytes) {
  gSaved.outFd = outFd;
  // Written raw, not through the terminfo interpreter: padding would show as text.
  const std::string raw = WithoutPadding(bytes);
  gSaved.restoreLength = std::min(raw.size(), sizeof gSaved.restore);
  std::copy_n(raw.begin(), gSaved.restoreLength, gSaved.restore);
}

void RestoreTerminalModeNow() {
  if (gSaved.fd < 0) return;
  // A handler can interrupt code that is about to look at errno, so its value is put back at the
  // end.
  const int savedErrno = errno;
  if (gSaved.outFd >= 0 && gSaved.restoreLength > 0) {
    // The descriptor is shared with the shell: non-blocking only for this write.
    const int flags = fcntl(gSaved.outFd, F_GETFL);
    if (flags >= 0) fcntl(gSaved.outFd, F_SETFL, flags | O_NONBLOCK);
    size_t done = 0;
    while (done < gSaved.restoreLength) {
      const ssize_t n = write(gSaved.outFd, gSaved.restore + done, gSaved.restoreLength - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        // A full terminal (EAGAIN) ends up here too: the remaining bytes are given up, but the
        // settings below are still restored.
        break;
      }
    }
    if (flags >= 0) fcntl(gSaved.outFd, F_SETFL, flags);
  }
  tcsetattr(gSaved.fd, TCSANOW, &gSaved.settings);
  errno = savedErrno;
}

void ForgetTerminalMode() {
  gSaved.fd = -1;
  gSaved.outFd = -1;
  gSaved.restoreLength = 0;
}
