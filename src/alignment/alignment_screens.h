// The three alignment screens of the alignment menu. Each opens the radio
// link, works on its block of radio memory, closes the link with a reset and
// shows the caller's bar (callerBar) again when it is left; CurrentKey is
// KeyLeave afterwards only when it was left with Esc, so that the menus
// above end too.
#pragma once

#include "ui/menu_bar_numbers.h"

// Low-port modulation, 0..31, adjusted with the transmitter keyed on the
// test channel (F6); every change while keyed is written at once. The radio
// must have been identified (its pointers read) before.
void LowPortScreen(MenuBarNumber callerBar);
// The four battery-voltage thresholds; every arrow step is written at once.
void BatteryThresholdScreen(MenuBarNumber callerBar);
// The receive signal strength setting: Up stores the radio's own reading
// plus one, with the radio tuned to the receive test frequency.
void RssiScreen(MenuBarNumber callerBar);
// The automatic alignments against the test set PC CONFIG sets up: the low
// port, the signal strength, the battery thresholds, or all three in turn;
// each measurement shown as it is made, Esc stops at once, the rows done
// listed at the end.
void AutoLowPortScreen(MenuBarNumber callerBar);
void AutoRssiScreen(MenuBarNumber callerBar);
void AutoBatteryScreen(MenuBarNumber callerBar);
void AutoAllScreen(MenuBarNumber callerBar);
// The bench test against the test set PC CONFIG sets up: power, frequency
// error and deviation keyed once on the test channel, against the plan's
// limits, as a table (F5 prints it).
void BenchTestScreen(MenuBarNumber callerBar);
