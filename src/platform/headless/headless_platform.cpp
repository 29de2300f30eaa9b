/*
 * Drives a program from a scripted keyboard and a virtual clock. WaitForKey and SleepMs both move
 * nowMs_ on and run down the script's pauses, while KeyReady takes the events that have come to
 * the front.
 */
#include "platform/headless/headless_platform.h"

HeadlessPlatform::HeadlessPlatform(Disk disk) : serial_(std::make_unique<AbsentSerialPorts>()) {
  if (disk == Disk::Real) {
    files_ = std::make_unique<PosixFileSystem>();
  } else {
    files_ = std::make_unique<MemoryFileSystem>();
  }
}

void HeadlessPlatform::SetTimeOfDay(int hour, int minute, int second, int hundredths) {
  const uint64_t want = ((static_cast<uint64_t>(hour) * 60 + minute) * 60 + second) * 1000 + hundredths * 10;
  // The subtraction may wrap below zero; the unsigned sum in Now wraps back. With 10000 ms elapsed
  // and 00:00:05 wanted, -5000 + 10000 gives 5000.
  dayStartMs_ = want - nowMs_ % (24ull * 3600 * 1000);
}

// Stops at the first key or pause, so an event behind a pause waits until that pause has run down.
void HeadlessPlatform::TakeEvents() {
  for (; !script_.empty(); script_.pop_front()) {
    if (const EndAt* end = std::get_if<EndAt>(&script_.front())) {
      RequestEnd(end->sig);
    } else if (const Hide* hide = std::get_if<Hide>(&script_.front())) {
      hidden_ = hide->hidden;
    } else {
      return;
    }
  }
}

bool HeadlessPlatform::KeyReady() {
  TakeEvents();
  // A pending end request hides keys still in the script, which leads ReadChar into WaitForKey and
  // its exception.
  if (endSignal_ != 0) return false;
  return !script_.empty() && std::holds_alternative<uint8_t>(script_.front());
}

uint8_t HeadlessPlatform::ReadChar() {
  while (!KeyReady()) WaitForKey(1000);
  const uint8_t ch = std::get<uint8_t>(script_.front());
  script_.pop_front();
  return ch;
}

void HeadlessPlatform::WaitForKey(int maxMs) {
  if (KeyReady()) return;
  if (endSignal_ != 0) throw EndRequested{endSignal_};
  if (script_.empty() && refill_) refill_();
  if (script_.empty()) throw ScriptEnded{};
  Pause& pause = std::get<Pause>(script_.front());
  // A wait of 0 still counts as 1 ms, so a polling loop gets through a pause.
  const int step = maxMs < pause.ms ? (maxMs > 0 ? maxMs : 1) : pause.ms;
  nowMs_ += static_cast<uint64_t>(step);
  pause.ms -= step;
  if (pause.ms <= 0) script_.pop_front();
}

TimeOfDay HeadlessPlatform::Now() {
  const uint64_t ms = (dayStartMs_ + nowMs_) % (24ull * 3600 * 1000);
  TimeOfDay t;
  t.hour = static_cast<int>(ms / 3600000);
  t.minute = static_cast<int>(ms / 60000 % 60);
  t.second = static_cast<int>(ms / 1000 % 60);
  t.hundredths = static_cast<int>(ms / 10 % 100);
  return t;
}

void HeadlessPlatform::SleepMs(int ms) {
  if (ms <= 0) return;
  nowMs_ += static_cast<uint64_t>(ms);
  // Time passing in a sleep also runs down a pause of the script, so keys
  // after it arrive whether the program sleeps or waits for them.
  int left = ms;
  // Sleeping 500 ms over pauses of 200 and 400 removes the first and leaves 100 of the second. A
  // key or event in front ends the loop, though the clock has moved the full time.
  while (left > 0 && !script_.empty() && std::holds_alternative<Pause>(script_.front())) {
    Pause& pause = std::get<Pause>(script_.front());
    const int step = left < pause.ms ? left : pause.ms;
    pause.ms -= step;
    left -= step;
    if (pause.ms <= 0) script_.pop_front();
  }
}
