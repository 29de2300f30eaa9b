/*
 * Programs the radio port's UART and works out the bus timing that goes with its speed.
 * OpenRadioPort has to come first: it records both UARTs, then has SetBusSpeed pick one and set it
 * up. SetBusSpeed stores its choice in gSerialDriver, and the device checks go by that stored
 * choice, not by the configuration. CloseRadioPort writes the recorded settings back, so the state
 * must not be reset in between.
 */
#include "radiolink/serial_driver.h"

#include <algorithm>
#include <vector>

#include "base/name_by_its_end.h"
#include "files/configuration.h"
#include "files/serial_words.h"
#include "platform/platform.h"
#include "platform/serial_ports.h"

SerialDriverState gSerialDriver;

void ResetSerialDriverState() { gSerialDriver = SerialDriverState{}; }

namespace {

// Leaves the UART with its interrupts off, as the bus is only ever polled.
UartState SaveUartSettings(SerialPorts& io, uint16_t base) {
  UartState saved;
  // Read before the latch opens, because the same offset then reaches the divisor's high byte.
  saved.InterruptEnable = io.In(base + kUartInterruptEnable);
  io.Out(base + kUartInterruptEnable, 0);
  saved.LineControl = io.In(base + kUartLineControl);
  io.Out(base + kUartLineControl, saved.LineControl | kDivisorLatchAccess);
  const uint8_t high = io.In(base + kUartInterruptEnable);
  const uint8_t low = io.In(base + kUartData);
  saved.Divisor = static_cast<uint16_t>(high << 8 | low);
  io.Out(base + kUartLineControl, saved.LineControl);
  return saved;
}

void RestoreUartSettings(SerialPorts& io, uint16_t base, const UartState& saved) {
  io.Out(base + kUartLineControl, saved.LineControl | kDivisorLatchAccess);
  io.Out(base + kUartData, static_cast<uint8_t>(saved.Divisor & 0xFF));
  io.Out(base + kUartInterruptEnable, static_cast<uint8_t>(saved.Divisor >> 8));
  io.Out(base + kUartLineControl, saved.LineControl);
  // Has to follow the closing of the latch; earlier, the value would land in the divisor's high
  // byte.
  io.Out(base + kUartInterruptEnable, saved.InterruptEnable);
}

}  // namespace

void OpenRadioPort(uint16_t speed, uint8_t lineControl) {
  SerialPorts& io = ThePlatform().Serial();
  gSerialDriver.Com1State = SaveUartSettings(io, kCom1UartBase);
  gSerialDriver.Com2State = SaveUartSettings(io, kCom2UartBase);
  SetBusSpeed(speed, lineControl);
}

void SetBusSpeed(uint16_t speed, uint8_t lineControl) {
  SerialDriverState& d = gSerialDriver;
  // Chosen anew on each call, so a changed RadioPort takes effect at the next SetBusSpeed.
  d.RadioUartBase = gConfig.RadioPort == 2 ? kCom2UartBase : kCom1UartBase;
  d.Timing.BusSpeed = speed;
  // A speed of 0 would divide by zero; the bus only ever runs at 1200 or 9600.
  d.WorkingState.Divisor = static_cast<uint16_t>(115200u / (speed == 0 ? 1u : speed));
  d.WorkingState.LineControl = lineControl;

  SerialPorts& io = ThePlatform().Serial();
  const uint16_t base = d.RadioUartBase;
  // The divisor is 96 at 1200 and 12 at 9600. The latch must be closed again afterwards, or
  // characters sent would go into the divisor.
  io.Out(base + kUartLineControl, lineControl | kDivisorLatchAccess);
  io.Out(base + kUartData, static_cast<uint8_t>(d.WorkingState.Divisor & 0xFF));
  io.Out(base + kUartInterruptEnable, static_cast<uint8_t>(d.WorkingState.Divisor >> 8));
  io.Out(base + kUartLineControl, lineControl);
  ComputeBusTiming();
}

void CloseRadioPort() {
  SerialPorts& io = ThePlatform().Serial();
  RestoreUartSettings(io, kCom1UartBase, gSerialDriver.Com1State);
  RestoreUartSettings(io, kCom2UartBase, gSerialDriver.Com2State);
}

namespace {

// Device paths come from the command line: shown, never interpreted.
std::string Shown(std::string text, size_t room) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return text.substr(0, room);
}

}  // namespace

std::string PortDeviceName(int com) { return Shown(ThePlatform().Serial().DeviceName(com), 255); }

std::string PortDeviceCause(int com) { return Shown(SerialCauseWords(ThePlatform().Serial().DeviceProblem(com)), 37); }

// Goes round the list: the last choice, or a device that is not in the list, is followed by the
// first. The result is also "" when binding fails.
std::string BindPortToNextDevice(int com) {
  SerialPorts& io = ThePlatform().Serial();
  const std::vector<std::string> choices = io.DeviceChoices();
  if (choices.empty()) return "";
  auto next = std::find(choices.begin(), choices.end(), io.DeviceName(com));
  next = next == choices.end() || next + 1 == choices.end() ? choices.begin() : next + 1;
  if (*next == io.DeviceName(com)) return "";
  return io.BindDevice(com, *next) ? *next : "";
}

bool RadioPortUsable() {
  return ThePlatform().Serial().CheckDevice(gSerialDriver.RadioUartBase == kCom2UartBase ? 2 : 1);
}

bool RadioPortProblem(std::string& line1, std::string& line2) {
  const int com = gSerialDriver.RadioUartBase == kCom2UartBase ? 2 : 1;
  const SerialPorts& io = ThePlatform().Serial();
  const std::string cause = SerialCauseWords(io.DeviceProblem(com));
  // Without a cause both lines keep what they held.
  if (cause.empty()) return false;
  // 37: a character in the last cell of the status line would scroll it.
  const std::string port = "COM" + std::to_string(com) + " ";
  // "COM1 " takes 5 of the 37 cells, which leaves 32 for the device's name.
  line1 = Shown(port + NameByItsEnd(io.DeviceName(com), 37 - port.size()), 37);
  line2 = Shown(cause, 37);
  return true;
}

void ComputeBusTiming() {
  BusTiming& t = gSerialDriver.Timing;
  // 1676 ns is about two periods of the timer clock, so a tick is half a bit.
  const uint32_t p = static_cast<uint32_t>(t.BusSpeed == 0 ? 1u : t.BusSpeed) * 1676u;
  // At 1200 the product is 2011200, which gives 497 clock periods a tick, 2400 ticks a second (two
  // per bit) and a QuietLimit of 12000. Each division drops its fraction.
  t.TickCount = static_cast<uint16_t>(static_cast<uint32_t>(1000000000.0 / static_cast<double>(p)));
  t.TicksPerSecond = static_cast<uint16_t>(static_cast<uint32_t>(1193180.0 / t.TickCount));
  t.QuietLimit = 5u * t.TicksPerSecond;
}
