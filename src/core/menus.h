// The service and view menus and the help of the main menu, as far as this
// build offers them.
#pragma once

#include "ui/menu_bar_numbers.h"

// The service menu (alignment); returns when the user leaves it.
void ServiceMenu(MenuBarNumber callerBar);
// Identifies the radio, then runs the view menu unless the identification
// did not end with a radio to go on with.
void OpenViewMenu(MenuBarNumber callerBar);
// Help on the main menu's topic.
void OpenMainMenuHelp(MenuBarNumber callerBar);
