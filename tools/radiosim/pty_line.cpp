#include "pty_line.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

struct SpeedEntry {
  speed_t code;
  uint32_t bitsPerSecond;
};

constexpr SpeedEntry kSpeeds[] = {
    {B50, 50},       {B75, 75},       {B110, 110},     {B134, 134},     {B150, 150},
    {B200, 200},     {B300, 300},     {B600, 600},     {B1200, 1200},   {B1800, 1800},
    {B2400, 2400},   {B4800, 4800},   {B9600, 9600},   {B19200, 19200}, {B38400, 38400},
    {B57600, 57600}, {B115200, 115200}, {B230400, 230400},
};

uint32_t BitsPerSecond(speed_t code) {
  for (const SpeedEntry& s : kSpeeds) {
    if (s.code == code) return s.bitsPerSecond;
  }
  return 0;  // B0 (hang up) and the unusual rates: nothing gets through
}

}  // namespace

PtyLine::~PtyLine() {
  if (slave_ >= 0) close(slave_);
  if (master_ >= 0) close(master_);
}

bool PtyLine::Open(std::string& error) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
    return false;
  }
  char name[128];
  if (ptsname_r(master_, name, sizeof name) != 0) {
    error = std::string("cannot name the pseudo-terminal: ") + std::strerror(errno);
    return false;
  }
  path_ = name;
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios t{};
  if (slave_ < 0 || tcgetattr(slave_, &t) != 0) {
    error = "cannot open " + path_ + ": " + std::strerror(errno);
    return false;
  }
  cfmakeraw(&t);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARODD | CSTOPB | CRTSCTS);
  t.c_cflag |= CS7 | PARENB | CREAD | CLOCAL;
  cfsetispeed(&t, B1200);
  cfsetospeed(&t, B1200);
  if (tcsetattr(slave_, TCSANOW, &t) != 0) {
    error = "cannot set up " + path_ + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

LineFormat PtyLine::PcFormat() const {
  termios t{};
  if (tcgetattr(slave_, &t) != 0) return LineFormat::Radio(1200);
  // The kernel's pseudo-terminal forces 8 data bits without parity whatever
  // the PC side asks for, but keeps the speed, the stop bits and the odd
  // parity flag: those are what can be compared with the radio's settings.
  const Parity parity = (t.c_cflag & PARODD) ? Parity::Odd : Parity::Even;
  return LineFormat::FromBitRate(BitsPerSecond(cfgetospeed(&t)), 7, parity, (t.c_cflag & CSTOPB) ? 2 : 1);
}
