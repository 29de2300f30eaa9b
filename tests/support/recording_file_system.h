// Any file system with a record of the paths the program touched, so that a
// test asserts on the accesses: "open VX27.CFG", "create VX27.CFG.new" ...
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/file_system_wrapper.h"

class RecordingFileSystem : public FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;
  // One entry per call that names a path: the operation and the path(s).
  const std::vector<std::string>& Touched() const { return touched_; }

  int Open(const std::string& path, OpenMode mode) override {
    touched_.push_back((mode == OpenMode::Read ? "open " : "open for writing ") + path);
    return FileSystemWrapper::Open(path, mode);
  }
  int Create(const std::string& path) override {
    touched_.push_back("create " + path);
    return FileSystemWrapper::Create(path);
  }
  int GetAttributes(const std::string& path) override {
    touched_.push_back("look at " + path);
    return FileSystemWrapper::GetAttributes(path);
  }
  bool SetAttributes(const std::string& path, int attributes) override {
    touched_.push_back("set attributes of " + path);
    return FileSystemWrapper::SetAttributes(path, attributes);
  }
  bool Rename(const std::string& from, const std::string& to) override {
    touched_.push_back("rename " + from + " to " + to);
    return FileSystemWrapper::Rename(from, to);
  }
  bool Remove(const std::string& path) override {
    touched_.push_back("remove " + path);
    return FileSystemWrapper::Remove(path);
  }

 private:
  std::vector<std::string> touched_;
};
