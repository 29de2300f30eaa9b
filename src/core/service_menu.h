// The service menu and its alignment menu. ServiceMenu itself is declared
// with the other menus of the main menu (core/menus.h).
#pragma once

#include "ui/menu_bar_numbers.h"

// The alignment screens by function key (F2 signal strength, F4 low port,
// F9 battery thresholds); the radio must have been identified before.
// Returns when left, showing callerBar again; CurrentKey is KeyLeave
// afterwards only after Esc.
void AlignmentMenu(MenuBarNumber callerBar);
