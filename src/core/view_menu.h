// The radio information menu, opened from the main menu once the radio has
// been identified.
#pragma once

// Runs the menu until the technician leaves it; callerBar is shown again
// afterwards. CurrentKey is then KeyNone, or KeyLeave after Esc.
void ViewMenu(int callerBar);
