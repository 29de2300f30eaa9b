// A fresh empty directory made current for one test, removed afterwards.
#pragma once

#include <string>

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }
  // Whole-file helpers relative to the directory.
  static std::string ReadFile(const std::string& name);
  static void WriteFile(const std::string& name, const std::string& bytes);
  static bool Exists(const std::string& name);
  // Whether a scratch directory is current: the test then works on the real
  // disk, and the headless platform it makes uses it.
  static bool InUse() { return live_ > 0; }

 private:
  std::string path_;
  std::string previous_;
  static inline int live_ = 0;
};
