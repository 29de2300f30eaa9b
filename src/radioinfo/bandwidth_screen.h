// The bandwidth screen: the radio's transmit and receive limits, stepped or
// typed, and programmed into the radio on F8.
#pragma once

#include "ui/menu_bar_numbers.h"

// Runs the screen until the technician leaves it; callerBar is shown again
// afterwards. CurrentKey is then KeyNone, or KeyLeave after Esc.
void BandwidthScreen(MenuBarNumber callerBar);
