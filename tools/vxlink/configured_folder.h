// Where the program keeps its archives and its service record, and the
// language it speaks: the configuration in the current directory (VX27.CFG,
// else those of the other builds), read as the program reads it.
#pragma once

#include <string>

// The archive path, trimmed of blanks; "" when no configuration names one
// (the program then uses the current directory).
std::string ConfiguredArchiveFolder();
// The language of that configuration (its number, as PC CONFIG sets it), or 1
// (English) where there is none: vxlink speaks the bench's language.
int ConfiguredLanguage();
