// F5 of the radio information menu: a print of the radio information, offered
// by the printing code when it is part of the program.
#pragma once

// Prints and shows the outcome on the status line; callerBar is the menu's
// bar, shown again afterwards.
void PrintRadioInformation(int callerBar);
