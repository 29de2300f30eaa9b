// The second status line that names a place (the archive folder, the
// printer's path) and what is wrong with it: " /srv/archive Does Not Exist.".
#pragma once

#include <string>
#include <string_view>

#include "platform/printer.h"

// The place and the cause in at most 37 characters (a character in the last
// cell of the status line would scroll it): the end of a long path, which
// says most about it, is kept, and control bytes in it show as '?'.
std::string PlaceLine(std::string place, std::string_view cause);
// The printer's problem in the configured language; "" when it has none.
std::string PrinterProblemLine(const PrinterProblem& problem);
