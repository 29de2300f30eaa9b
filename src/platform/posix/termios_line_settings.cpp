#include "platform/posix/termios_line_settings.h"

namespace {

struct SpeedEntry {
  unsigned bps;
  speed_t code;
};
constexpr SpeedEntry kSpeeds[] = {{50, B50},     {75, B75},       {110, B110},     {134, B134},     {150, B150},
                                  {200, B200},   {300, B300},     {600, B600},     {1200, B1200},   {1800, B1800},
                                  {2400, B2400}, {4800, B4800},   {9600, B9600},   {19200, B19200}, {38400, B38400},
                                  {57600, B57600}, {115200, B115200}};

// The standard speed nearest to what the divisor gives.
speed_t SpeedCode(unsigned bps) {
  const SpeedEntry* best = &kSpeeds[0];
  for (const SpeedEntry& e : kSpeeds) {
    if ((e.bps > bps ? e.bps - bps : bps - e.bps) < (best->bps > bps ? best->bps - bps : bps - best->bps)) best = &e;
  }
  return best->code;
}

}  // namespace

void SetLineSettings(termios& t, uint8_t lineControl, unsigned speed) {
  // Raw bytes; parity and framing errors marked in the data (0xFF 0x00 c) so
  // that each is seen with the character it came with.
  t.c_iflag = INPCK | PARMRK;
  t.c_oflag = 0;
  t.c_lflag = 0;
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS);
  static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  t.c_cflag |= CREAD | CLOCAL | kSizes[lineControl & 3];
  if (lineControl & 0x04) t.c_cflag |= CSTOPB;
  if (lineControl & 0x08) {
    t.c_cflag |= PARENB;
    if (!(lineControl & 0x10)) t.c_cflag |= PARODD;
    if (lineControl & 0x20) t.c_cflag |= CMSPAR;
  }
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, SpeedCode(speed));
  cfsetospeed(&t, SpeedCode(speed));
}
