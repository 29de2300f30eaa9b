/*
 * Moves a whole memory image between a file and the program in one piece. The load fills a local
 * copy first, so the caller's image stays as it was when the load fails.
 */
#include "sim/memory_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/file_replace.h"

bool LoadMemoryImage(const std::string& path, MemoryImage& image, std::string& error) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    error = "cannot read memory image " + path + ": " + std::strerror(errno);
    return false;
  }
  MemoryImage loaded;
  const size_t n = std::fread(loaded.data(), 1, loaded.size(), f);
  // One read past the end tells a longer file from one of the exact size, which fread alone would
  // accept.
  const bool longer = std::fgetc(f) != EOF;
  std::fclose(f);
  if (n != loaded.size() || longer) {
    error = "memory image " + path + " is not 65536 bytes long";
    return false;
  }
  image = loaded;
  return true;
}

bool SaveMemoryImage(const std::string& path, const MemoryImage& image, std::string& error) {
  std::string why;
  if (ReplaceFile(path, std::vector<uint8_t>(image.begin(), image.end()), why)) return true;
  error = "cannot write memory image " + path + ": " + why;
  return false;
}
