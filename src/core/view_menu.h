// The radio information menu, entered from the main menu once the radio is
// identified; returns when the user leaves it, showing callerBar again.
#pragma once

#include "ui/menu_bar_numbers.h"

void ViewMenu(MenuBarNumber callerBar);
