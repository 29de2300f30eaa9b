// Where the radio keeps its battery monitor: its converter's reading of the
// battery voltage and its low-battery warning flags, one a threshold.
#pragma once

#include <cstdint>

// Bit n of the flags: set while the battery is below threshold n (NiCd
// receive, NiCd transmit, alkaline receive, alkaline transmit).
constexpr int kBatteryFlagsOffset = 1;

// The address of the monitor's reading (the flags follow it), through the
// control block's battery pointer; false when a read fails or the pointer
// aims where it may not.
bool LocateBatteryMonitor(uint16_t& address);
