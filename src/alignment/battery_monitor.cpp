/*
 * Follows two pointers, from the control block to the monitor, and gives up at the first read that
 * fails.
 */
#include "alignment/battery_monitor.h"

#include "radiolink/radio_commands.h"
#include "radiolink/radio_memory_map.h"
#include "radiolink/radio_pointers.h"
#include "radiolink/radio_readout.h"

namespace {
constexpr uint16_t kBatteryPointerOffset = 0x23;
}  // namespace

bool LocateBatteryMonitor(uint16_t& address) {
  uint16_t control = 0, monitor = 0;
  if (!ReadRadioWord(kRadioControlBlockPointer, control)) return false;
  if (!ReadPointerWord(control, kBatteryPointerOffset, monitor)) return false;
  // The 2 counts the reading and its flags.
  return PointerTarget(monitor, 0, kBatteryFlagsOffset + 1, address);
}
