/*
 * Reads the archive path and the language number out of the first configuration file long enough
 * to hold both, reading the files afresh on each call.
 */
#include "configured_folder.h"

#include <fstream>
#include <iterator>

#include "base/builds.h"

namespace {

// The path is a length byte at 10 and up to 64 characters from 11; the language takes the last two
// bytes, 209 and 210.
constexpr size_t kConfigSize = 211, kPathName1At = 10, kPathCapacity = 64, kLanguageAt = 209;

// The first whole configuration file of the builds; "" when there is none.
std::string ConfigurationBytes() {
  for (const BuildRow& build : AllBuilds()) {
    std::ifstream in(BuildFileName(build, "CFG"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() >= kConfigSize) return bytes;
  }
  return "";
}

}  // namespace

int ConfiguredLanguage() {
  const std::string bytes = ConfigurationBytes();
  if (bytes.empty()) return 1;
  // Low byte first: 2 then 1 gives 258. The casts stop bytes from 0x80 up turning negative.
  return static_cast<unsigned char>(bytes[kLanguageAt]) | static_cast<unsigned char>(bytes[kLanguageAt + 1]) << 8;
}

std::string ConfiguredArchiveFolder() {
  const std::string bytes = ConfigurationBytes();
  if (bytes.empty()) return "";
  // A length byte of 200 is cut to 64.
  const size_t length = std::min<size_t>(static_cast<unsigned char>(bytes[kPathName1At]), kPathCapacity);
  std::string dir = bytes.substr(kPathName1At + 1, length);
  while (!dir.empty() && (dir.back() == ' ' || dir.back() == '\0')) dir.pop_back();
  while (!dir.empty() && (dir.front() == ' ' || dir.front() == '\0')) dir.erase(0, 1);
  return dir;
}
