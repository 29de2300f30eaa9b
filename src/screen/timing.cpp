/*
 * Delays run on the platform's monotonic clock, while the transmit countdown lives in gKeyboard
 * and advances by the clock's hundredths at each poll.
 */
#include <algorithm>
#include <cstdint>

#include "platform/platform.h"
#include "screen/keyboard.h"

int ClockHundredths() { return ThePlatform().Now().hundredths; }

void DelayMs(int ms) {
  // Only whole hundredths count: 25 waits 20 ms, and anything under 10 returns at once.
  const int hundredths = ms / 10;
  if (hundredths <= 0) return;
  Platform& platform = ThePlatform();
  const uint64_t end = platform.MonotonicMs() + static_cast<uint64_t>(hundredths) * 10;
  for (uint64_t now = platform.MonotonicMs(); now < end && !EndingProgram(); now = platform.MonotonicMs()) {
    platform.SleepMs(static_cast<int>(std::min<uint64_t>(end - now, 100)));
  }
}

bool CountDownTxTime() {
  const auto now = static_cast<uint16_t>(ClockHundredths());
  int32_t elapsed = now - gKeyboard.LastHundredths;
  // The hundredths wrap every second: 95 then 5 gives -90 + 100 = 10. Polls a second or more apart
  // lose the whole seconds.
  if (gKeyboard.LastHundredths > now) elapsed += 100;
  gKeyboard.TxTimeLeft -= elapsed;
  gKeyboard.LastHundredths = now;
  return gKeyboard.TxTimeLeft < 1;
}

void StopTxTimer() {
  gKeyboard.TxTimerRunning = false;
  gKeyboard.LastHundredths = 0;
}

void StartTxTimer(int32_t hundredths) {
  gKeyboard.TxTimeLeft = hundredths;
  gKeyboard.TxTimerRunning = true;
}
