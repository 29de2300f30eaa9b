#include <algorithm>

#include "platform/platform.h"
#include "platform/serial_ports.h"
#include "radiolink/link_cancel.h"
#include "radiolink/radio_guard.h"
#include "radiolink/radio_link_state.h"
#include "radiolink/serial_driver.h"

namespace {

constexpr int64_t kTimerClockHz = 1193180;
constexpr int64_t kKeyboardLookNs = 50000000;
// A reply's lead byte and the ten characters of its header after it.
constexpr size_t kReplyHeaderChars = 11;

uint8_t ReadLineStatus() {
  return ThePlatform().Serial().In(gSerialDriver.RadioUartBase + kUartLineStatus);
}

uint8_t ReadReceiveBuffer() {
  return ThePlatform().Serial().In(gSerialDriver.RadioUartBase + kUartData);
}

int64_t LineNow() { return ThePlatform().Serial().LineNowNs(); }

// Sleeps until a character is ready or the deadline; true when one is ready.
// count: the characters awaited one after the other from this one on (the
// rest of a reply), which may be let come together.
bool WaitForCharacter(int64_t deadlineNs, size_t count = 1) {
  return ThePlatform().Serial().WaitReceiveSeveral(gSerialDriver.RadioUartBase, deadlineNs, count);
}

void NoteHeard() { gSerialDriver.LastHeardNs = LineNow(); }

// The receive buffer, read as a character seen on the line now.
uint8_t TakeCharacter() {
  const uint8_t c = ReadReceiveBuffer();
  NoteHeard();
  return c;
}

}  // namespace

int64_t BusTicksNs(uint32_t ticks) {
  // Rounded to the nanosecond from the exact tick of TickCount timer periods.
  const int64_t periods = static_cast<int64_t>(ticks) * gSerialDriver.Timing.TickCount;
  return (periods * 1000000000 + kTimerClockHz / 2) / kTimerClockHz;
}

void HookBusTimer() {
  // What the screen says ("Accessing Serial Bus.") is seen while the exchange runs.
  ThePlatform().ShowNow();
  ThePlatform().Serial().BeginExchange();
}

void UnhookBusTimer() { ThePlatform().Serial().EndExchange(); }

BusStatus WaitBusQuiet() {
  const int64_t start = LineNow();
  // Every tick of the wait counts against the one five-second bound.
  const int64_t busyAt = start + BusTicksNs(gSerialDriver.Timing.QuietLimit);
  // Esc ends a busy bus's wait; a look at the keyboard now and then is enough.
  int64_t keyboardLookAt = start + kKeyboardLookNs;
  // A character already waiting was heard now.
  if (ReadLineStatus() & kLineStatusDataReady) TakeCharacter();
  else ReadReceiveBuffer();
  // Nothing heard yet, or heard on a line with another clock: from now.
  if (gSerialDriver.LastHeardNs == kNeverHeard || gSerialDriver.LastHeardNs > start) {
    gSerialDriver.LastHeardNs = start;
  }
  for (;;) {
    const int64_t quietAt = gSerialDriver.LastHeardNs + BusTicksNs(kQuietTicks);
    if (!WaitForCharacter(std::min(quietAt, busyAt))) return quietAt <= busyAt ? BusOk : BusBusy;
    // Chatter: dropped, and the quiet gap starts again after it. Reading the
    // line status too clears its error bits, which must not spoil the echo.
    ReadLineStatus();
    TakeCharacter();
    if (gSerialDriver.LastHeardNs >= keyboardLookAt) {
      if (QuietWaitCancelRequested()) return BusCancelled;
      keyboardLookAt = gSerialDriver.LastHeardNs + kKeyboardLookNs;
    }
  }
}

BusStatus SendFrame(std::span<const uint8_t> chars) {
  if (const BusStatus quiet = WaitBusQuiet(); quiet != BusOk) return quiet;
  SerialPorts& io = ThePlatform().Serial();
  const uint16_t base = gSerialDriver.RadioUartBase;
  for (const uint8_t c : chars) {
    ReadReceiveBuffer();
    io.Out(base + kUartData, c);
    // The echo may come up to 255 ticks after the character was written.
    if (!WaitForCharacter(LineNow() + BusTicksNs(kEchoWaitTicks))) return BusNoEcho;
    // One read of the line status both tells the echo is there and carries its
    // error bits, which a real UART clears on that read.
    const uint8_t status = ReadLineStatus();
    if (!(status & kLineStatusDataReady)) return BusNoEcho;
    NoteHeard();
    if (status & kLineStatusErrors) return BusCollision;
    if (TakeCharacter() != c) return BusCollision;
  }
  return BusOk;
}

BusStatus ReceiveChars(std::span<uint8_t> chars, size_t& received, size_t n) {
  for (size_t k = 0; k < n; ++k) {
    // 255 looks at the line, the first at once and one a tick after each
    // other: the last is 254 ticks after the wait began.
    if (!WaitForCharacter(LineNow() + BusTicksNs(kCharWaitTicks - 1), n - k)) return BusCharTimeout;
    const uint8_t status = ReadLineStatus();
    if (!(status & kLineStatusDataReady)) return BusCharTimeout;
    NoteHeard();
    if (status & kLineStatusParityError) return BusParityError;
    if (status & (kLineStatusOverrun | kLineStatusFramingError)) return BusCollision;
    if (received >= chars.size()) return BusCollision;
    chars[received++] = TakeCharacter();
  }
  return BusOk;
}

BusStatus ReceiveReply(std::span<uint8_t> chars, size_t& received) {
  received = 0;
  if (chars.empty()) return BusCollision;
  // The lead wait counts TicksPerSecond ticks and gives up on the last one
  // before looking: the last look is one tick earlier.
  const uint32_t leadTicks = std::max<uint32_t>(gSerialDriver.Timing.TicksPerSecond, 1) - 1;
  const int64_t noReplyAt = LineNow() + BusTicksNs(leadTicks);
  // Anything before the lead byte is dropped, damaged or not.
  for (;;) {
    if (!WaitForCharacter(noReplyAt, kReplyHeaderChars)) return BusNoReply;
    if (!(ReadLineStatus() & kLineStatusDataReady)) return BusNoReply;
    // Even a damaged lead says a radio is there to reply; the guardian
    // learns it at once, should the program die in this very exchange.
    if (!gRadioLink.RadioReplied) {
      gRadioLink.RadioReplied = true;
      KeepRadioGuardState();
    }
    if (TakeCharacter() == kReplyLeadByte) break;
  }
  chars[received++] = kReplyLeadByte;
  if (const BusStatus s = ReceiveChars(chars, received, kReplyHeaderChars - 1); s != BusOk) return s;
  const size_t count = static_cast<size_t>((chars[5] & 0x0F) << 4 | (chars[6] & 0x0F));
  return ReceiveChars(chars, received, 2 * (count + 1));
}
