// The machine's own clock in the platform's terms: local time of day with
// hundredths, and the local date.
#pragma once

#include "platform/platform.h"

TimeOfDay MachineTimeOfDay();
CalendarDate MachineDate();
