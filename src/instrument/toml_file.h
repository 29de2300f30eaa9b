// The instrument folder's readable files (instrument definitions, test
// plans) read with toml++, their errors told the same way.
#pragma once

#include <string>
#include <toml++/toml.h>

// True with into holding the file; otherwise false with why ("FILE:LINE: what").
bool ParseTomlFile(const std::string& path, toml::table& into, std::string& why);
