// vxlink --help: the commands and options, in the configured language.
#pragma once

#include <string>

// The whole text, lines ending in '\n'. A command's or option's words start
// in one column, counted in letters, or two blanks after a longer name.
std::string UsageText();
