// Files held in memory, for tools that read a file they already hold and for
// tests and fuzzing that want no disk. Failures are plain results; nothing
// here raises a critical error.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/file_system.h"

class MemoryFileSystem : public FileSystem {
 public:
  void Put(const std::string& path, std::vector<uint8_t> bytes) { files_[path] = std::move(bytes); }
  // The file's bytes; empty when there is no such file.
  const std::vector<uint8_t>& Get(const std::string& path) const;

  int Open(const std::string& path, OpenMode mode) override;
  int Create(const std::string& path) override;
  long Read(int handle, void* buffer, long count) override;
  long Write(int handle, const void* buffer, long count) override;
  long Seek(int handle, long offset) override;
  long Size(int handle) override;
  bool Sync(int handle) override { return Find(handle) != nullptr; }
  bool Close(int handle) override;
  int GetAttributes(const std::string& path) override;
  bool SetAttributes(const std::string& path, int attributes) override;
  bool Rename(const std::string& from, const std::string& to) override;
  bool RenameNoReplace(const std::string& from, const std::string& to) override;
  bool Remove(const std::string& path) override;

 private:
  struct Handle {
    std::string path;
    long position = 0;
    bool writable = false;
  };
  Handle* Find(int handle);

  std::map<std::string, std::vector<uint8_t>> files_;
  std::map<int, Handle> handles_;
  int nextHandle_ = 5;  // as DOS, after the standard handles
};
