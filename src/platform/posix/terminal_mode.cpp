#include "platform/posix/terminal_mode.h"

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
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &t);
}

namespace {

// The length of a terminfo padding mark ("$<2>", "$<5/>", "$<1.5*>") at
// the start of s, or 0.
size_t PaddingLength(std::string_view s) {
  if (s.size() < 4 || s[0] != '$' || s[1] != '<') return 0;
  size_t i = 2;
  const size_t digits = i;
  while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == '.')) ++i;
  if (i == digits) return 0;
  while (i < s.size() && (s[i] == '*' || s[i] == '/')) ++i;
  return i < s.size() && s[i] == '>' ? i + 1 : 0;
}

}  // namespace

void SetTerminalRestoreBytes(int outFd, std::string_view bytes) {
  gSaved.outFd = outFd;
  // Written raw, not through the terminfo interpreter: padding would show as text.
  size_t n = 0;
  for (size_t i = 0; i < bytes.size() && n < sizeof gSaved.restore;) {
    if (const size_t pad = PaddingLength(bytes.substr(i)); pad > 0) {
      i += pad;
      continue;
    }
    gSaved.restore[n++] = bytes[i++];
  }
  gSaved.restoreLength = n;
}

void RestoreTerminalModeNow() {
  if (gSaved.fd < 0) return;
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
