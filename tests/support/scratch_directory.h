// A fresh empty directory that becomes the current directory for the life of
// the object (the program reads and writes its files there), and is removed
// with everything in it afterwards.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // Writes or reads a whole file in the directory.
  void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) const;
  void WriteFile(const std::string& name, const std::string& text) const;
  std::vector<uint8_t> ReadFile(const std::string& name) const;

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};
