// F5 of the radio information menu: the radio report, read from the radio
// at the moment of printing, with the changes of this visit from the
// service record.
#pragma once

#include "ui/menu_bar_numbers.h"

// Reads the radio, prints, and shows the outcome on the status line;
// callerBar is the menu's bar, shown again afterwards.
void PrintRadioInformation(MenuBarNumber callerBar);
