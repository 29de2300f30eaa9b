// The constants that tell the two builds apart.
#pragma once

#include <cstdint>

struct BuildConstants {
  uint8_t buildVariant;         // 1 for vx27, 0 for vx29
  const char* versionCode;      // 7 characters, "R020000"
  const char* programName;      // the executable's own name, for messages
};

// Defined once per executable (src/main/build_constants.cpp, or the tests').
extern const BuildConstants kBuildConstants;
