#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <string>

#include "platform/posix/terminal_mode.h"

namespace {

// What the terminal receives when its mode is put back at the end.
std::string RestoredBytes(std::string_view restore) {
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return "openpty failed";
  SaveTerminalMode(slave);
  SetTerminalRestoreBytes(slave, restore);
  RestoreTerminalModeNow();
  ForgetTerminalMode();
  // With its other end closed, the master gives what was written and then
  // its end: no read window that a busy machine could outlast.
  close(slave);
  std::string out;
  char buffer[256];
  pollfd p{master, POLLIN, 0};
  while (poll(&p, 1, 10000) > 0) {
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  close(master);
  return out;
}

// The bytes go out raw, with no terminfo interpreter in between: the
// padding some terminal descriptions carry (vt100's "\E[m\017$<2>") would
// be shown as text on the restored terminal.
TEST(TerminalMode, RestoreBytesGoOutWithoutTerminfoPadding) {
  EXPECT_EQ(RestoredBytes("\x1b[m\x0f$<2>\x1b[?25h$<5/>\x1b[?1049l$<1.5*>\r"), "\x1b[m\x0f\x1b[?25h\x1b[?1049l\r");
  EXPECT_EQ(RestoredBytes("price $5 <ok> $<x>"), "price $5 <ok> $<x>") << "only padding is dropped";
}

}  // namespace
