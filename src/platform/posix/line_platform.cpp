/*
 * Takes date and time from the machine clock helpers and measures durations on the steady clock,
 * which setting the time does not move.
 */
#include "platform/posix/line_platform.h"

#include <chrono>
#include <thread>

#include "platform/posix/machine_clock.h"

LinePlatform::LinePlatform(std::unique_ptr<SerialPorts> serial) : serial_(std::move(serial)) {}

TimeOfDay LinePlatform::Now() { return MachineTimeOfDay(); }

CalendarDate LinePlatform::Today() { return MachineDate(); }

uint64_t LinePlatform::MonotonicMs() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

// Zero or less returns at once; WaitForKey spends its whole wait here.
void LinePlatform::SleepMs(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
