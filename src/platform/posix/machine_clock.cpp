/*
 * Breaks the real-time clock down into local time, so results follow changes of the machine's
 * clock.
 */
#include "platform/posix/machine_clock.h"

#include <ctime>

TimeOfDay MachineTimeOfDay() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  TimeOfDay t;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  t.second = local.tm_sec;
  // Cut, not rounded: 987654321 ns gives 98, so 99 is the most.
  t.hundredths = static_cast<int>(ts.tv_nsec / 10000000);
  return t;
}

CalendarDate MachineDate() {
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  return CalendarDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}
