/*
 * Holds one borrowed pointer to the installed platform; asking for it before SetPlatform aborts
 * the program.
 */
#include "platform/platform.h"

#include <cstdlib>
#include <cstdio>

namespace {
Platform* gPlatform = nullptr;
}

Platform& ThePlatform() {
  if (gPlatform == nullptr) {
    std::fputs("internal error: no platform installed\n", stderr);
    std::abort();
  }
  return *gPlatform;
}

void SetPlatform(Platform* platform) { gPlatform = platform; }
