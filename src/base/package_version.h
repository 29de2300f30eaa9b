// The release of the whole tool set, told alike by every program's --version.
#pragma once

#include <string>

#ifndef VX_PACKAGE_VERSION
#error "VX_PACKAGE_VERSION comes from the project's version in CMakeLists.txt"
#endif

inline std::string VersionLine(const std::string& program) { return program + " (vxtool " VX_PACKAGE_VERSION ")"; }
