#include "configured_folder.h"

#include <fstream>
#include <iterator>

#include "base/builds.h"

namespace {

constexpr size_t kConfigSize = 211, kPathName1At = 10, kPathCapacity = 64;

}  // namespace

std::string ConfiguredArchiveFolder() {
  for (const BuildRow& build : AllBuilds()) {
    std::ifstream in(BuildFileName(build, "CFG"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < kConfigSize) continue;
    const size_t length = std::min<size_t>(static_cast<unsigned char>(bytes[kPathName1At]), kPathCapacity);
    std::string dir = bytes.substr(kPathName1At + 1, length);
    while (!dir.empty() && (dir.back() == ' ' || dir.back() == '\0')) dir.pop_back();
    while (!dir.empty() && (dir.front() == ' ' || dir.front() == '\0')) dir.erase(0, 1);
    return dir;
  }
  return "";
}
