// The service and view menus and the help of the main menu, as far as this
// build offers them.
#pragma once

// The service menu (alignment); returns when the user leaves it.
void ServiceMenu(int callerBar);
// Identifies the radio, then runs the view menu unless the identification
// did not end with a radio to go on with.
void OpenViewMenu(int callerBar);
// Help on the main menu's topic.
void OpenMainMenuHelp(int callerBar);
