// The serial number screen: the serial number stored in the radio, which can
// be entered and programmed only while the radio has none, and which must be
// programmed before a radio without one can be left.
#pragma once

#include <string_view>

#include "ui/menu_bar_numbers.h"

// Ten blanks exactly: a radio whose serial number was never programmed.
bool IsBlankSerialNumber(std::string_view serial);

// Runs the screen until the technician leaves it; callerBar is shown again
// afterwards. CurrentKey is then KeyNone, or KeyLeave after Esc.
void SerialNumberScreen(MenuBarNumber callerBar);
