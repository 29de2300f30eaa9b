#include "sim/memory_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

bool LoadMemoryImage(const std::string& path, MemoryImage& image, std::string& error) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    error = "cannot read memory image " + path + ": " + std::strerror(errno);
    return false;
  }
  MemoryImage loaded;
  const size_t n = std::fread(loaded.data(), 1, loaded.size(), f);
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
  const std::string temp = path + ".tmp";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (f == nullptr) {
    error = "cannot write memory image " + temp + ": " + std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(image.data(), 1, image.size(), f) == image.size();
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed) {
    error = "cannot write memory image " + temp + ": " + std::strerror(errno);
    std::remove(temp.c_str());
    return false;
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    error = "cannot replace memory image " + path + ": " + std::strerror(errno);
    std::remove(temp.c_str());
    return false;
  }
  return true;
}
