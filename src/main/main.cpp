#include <cstdio>

#include "core/build_constants.h"

int main() {
  std::printf("%s %s\n", kBuildConstants.programName, kBuildConstants.versionCode);
  return 0;
}
