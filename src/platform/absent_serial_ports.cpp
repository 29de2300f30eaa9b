#include "platform/platform.h"
#include "platform/serial_ports.h"

uint8_t AbsentSerialPorts::In(uint16_t port) {
  // Line status of an idle, empty UART: transmitter empty, no data.
  return (port & 7) == 5 ? 0x60 : 0x00;
}

void AbsentSerialPorts::Out(uint16_t, uint8_t) {}

void AbsentSerialPorts::WaitTick(uint16_t tickCount) {
  // 1 193 180 Hz periods; the tick is far below a millisecond, so the clock
  // only moves on for whole milliseconds accumulated.
  static uint64_t nanos = 0;
  nanos += static_cast<uint64_t>(tickCount) * 838;
  if (nanos >= 1000000) {
    ThePlatform().SleepMs(static_cast<int>(nanos / 1000000));
    nanos %= 1000000;
  }
}
