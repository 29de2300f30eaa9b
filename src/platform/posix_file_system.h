// Files on the machine's own file system, paths relative to the current
// directory. Used by both worlds (tests run it in a scratch directory).
#pragma once

#include "platform/file_system.h"

class PosixFileSystem : public FileSystem {
 public:
  int Open(const std::string& path, OpenMode mode) override;
  int Create(const std::string& path) override;
  long Read(int handle, void* buffer, long count) override;
  long Write(int handle, const void* buffer, long count) override;
  long Seek(int handle, long offset) override;
  long Size(int handle) override;
  bool Sync(int handle) override;
  bool Close(int handle) override;
  int GetAttributes(const std::string& path) override;
  bool SetAttributes(const std::string& path, int attributes) override;
  bool Rename(const std::string& from, const std::string& to) override;
  bool RenameNoReplace(const std::string& from, const std::string& to) override;
  bool Remove(const std::string& path) override;

 private:
  // Records the failure; true when the critical-error hook asked for a retry.
  bool Failed(int err);
};
