#include "platform/platform.h"
#include "platform/serial_ports.h"

uint8_t AbsentSerialPorts::In(uint16_t port) {
  // Line status of an idle, empty UART: transmitter empty, no data.
  return (port & 7) == 5 ? 0x60 : 0x00;
}

void AbsentSerialPorts::Out(uint16_t, uint8_t) {}

int64_t AbsentSerialPorts::LineNowNs() {
  const int64_t platformNs = static_cast<int64_t>(ThePlatform().MonotonicMs()) * 1000000;
  if (platformNs > nowNs_) nowNs_ = platformNs;
  return nowNs_;
}

bool AbsentSerialPorts::WaitReceive(uint16_t, int64_t deadlineNs) {
  // Nothing ever arrives: sleep to the deadline. The platform's clock counts
  // whole milliseconds, so the part of one left over is kept here.
  const int64_t now = LineNowNs();
  if (deadlineNs <= now) return false;
  const int64_t platformMs = static_cast<int64_t>(ThePlatform().MonotonicMs());
  nowNs_ = deadlineNs;
  const int64_t sleepMs = nowNs_ / 1000000 - platformMs;
  if (sleepMs > 0) ThePlatform().SleepMs(static_cast<int>(sleepMs));
  return false;
}
