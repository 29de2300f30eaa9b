// The computer configuration: serial port, path names, language and colours,
// saved in the configuration file.
#pragma once

#include "ui/menu_bar_numbers.h"

// Runs the configuration menu; restores callerBar when it returns.
void SetupMenu(MenuBarNumber callerBar);
// Replaces bars 2, 4, 5 and 10 with those of the configuration menus.
void SetConfigMenuBars();
