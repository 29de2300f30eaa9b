#include "radiolink/serial_driver.h"

#include <algorithm>

#include "platform/platform.h"
#include "platform/serial_ports.h"

namespace {

uint8_t ReadLineStatus() {
  return ThePlatform().Serial().In(gSerialDriver.RadioUartBase + kUartLineStatus);
}

uint8_t ReadReceiveBuffer() {
  return ThePlatform().Serial().In(gSerialDriver.RadioUartBase + kUartData);
}

}  // namespace

void HookBusTimer() {
  // What the screen says ("Accessing Serial Bus.") is seen while the exchange runs.
  ThePlatform().ShowNow();
  ThePlatform().Serial().BeginExchange();
}

void UnhookBusTimer() { ThePlatform().Serial().EndExchange(); }

void WaitTick() { ThePlatform().Serial().WaitTick(gSerialDriver.Timing.TickCount); }

BusStatus WaitBusQuiet() {
  const uint32_t limit = gSerialDriver.Timing.QuietLimit;
  // Every tick of both phases is charged against the one five-second bound.
  uint32_t spent = 0;
  ReadReceiveBuffer();
  for (;;) {
    // Chatter: drop characters until a tick passes without one.
    WaitTick();
    if (++spent >= limit) return BusBusy;
    if (ReadLineStatus() & kLineStatusDataReady) {
      ReadReceiveBuffer();
      continue;
    }
    // Quiet: 28 ticks in a row without a character; one restarts the chatter.
    for (int quiet = kQuietTicks;;) {
      WaitTick();
      ++spent;
      if (ReadLineStatus() & kLineStatusDataReady) {
        ReadReceiveBuffer();
        if (spent >= limit) return BusBusy;
        break;
      }
      if (--quiet == 0) return BusOk;
      if (spent >= limit) return BusBusy;
    }
  }
}

BusStatus SendFrame(std::span<const uint8_t> chars) {
  if (WaitBusQuiet() == BusBusy) return BusBusy;
  SerialPorts& io = ThePlatform().Serial();
  const uint16_t base = gSerialDriver.RadioUartBase;
  for (const uint8_t c : chars) {
    ReadReceiveBuffer();
    io.Out(base + kUartData, c);
    // One read of the line status both tells the echo is there and carries its
    // error bits, which a real UART clears on that read.
    uint8_t status = 0;
    for (int wait = kEchoWaitTicks;;) {
      WaitTick();
      status = ReadLineStatus();
      if (status & kLineStatusDataReady) break;
      if (--wait == 0) return BusNoEcho;
    }
    if (status & kLineStatusErrors) return BusCollision;
    if (ReadReceiveBuffer() != c) return BusCollision;
  }
  return BusOk;
}

BusStatus ReceiveChars(std::span<uint8_t> chars, size_t& received, size_t n) {
  for (size_t k = 0; k < n; ++k) {
    uint8_t status = 0;
    for (int wait = kCharWaitTicks;;) {
      status = ReadLineStatus();
      if (status & kLineStatusDataReady) break;
      if (--wait == 0) return BusCharTimeout;
      WaitTick();
    }
    if (status & kLineStatusParityError) return BusParityError;
    if (status & (kLineStatusOverrun | kLineStatusFramingError)) return BusCollision;
    if (received >= chars.size()) return BusCollision;
    chars[received++] = ReadReceiveBuffer();
  }
  return BusOk;
}

BusStatus ReceiveReply(std::span<uint8_t> chars, size_t& received) {
  received = 0;
  if (chars.empty()) return BusCollision;
  // Anything before the lead byte is dropped, damaged or not.
  for (uint32_t lead = std::max<uint32_t>(gSerialDriver.Timing.TicksPerSecond, 1);;) {
    WaitTick();
    if (--lead == 0) return BusNoReply;
    if (ReadLineStatus() & kLineStatusDataReady) {
      if (ReadReceiveBuffer() == kReplyLeadByte) break;
    }
  }
  chars[received++] = kReplyLeadByte;
  if (const BusStatus s = ReceiveChars(chars, received, 10); s != BusOk) return s;
  const size_t count = static_cast<size_t>((chars[5] & 0x0F) << 4 | (chars[6] & 0x0F));
  return ReceiveChars(chars, received, 2 * (count + 1));
}
