// A file system that forwards every call to another one, which it owns: the
// base of file systems that change a few operations of any other (a fault
// injector, a recorder of what was touched). LastError is the target's.
#pragma once

#include <memory>
#include <string>

#include "platform/file_system.h"

class FileSystemWrapper : public FileSystem {
 public:
  explicit FileSystemWrapper(std::unique_ptr<FileSystem> target) : target_(std::move(target)) {}
  FileSystem& Target() { return *target_; }

  int Open(const std::string& path, OpenMode mode) override { return Keep(target_->Open(path, mode)); }
  int Create(const std::string& path) override { return Keep(target_->Create(path)); }
  long Read(int handle, void* buffer, long count) override { return Keep(target_->Read(handle, buffer, count)); }
  long Write(int handle, const void* buffer, long count) override {
    return Keep(target_->Write(handle, buffer, count));
  }
  long Seek(int handle, long offset) override { return Keep(target_->Seek(handle, offset)); }
  long Size(int handle) override { return Keep(target_->Size(handle)); }
  bool Sync(int handle) override { return Keep(target_->Sync(handle)); }
  bool Close(int handle) override { return Keep(target_->Close(handle)); }
  int GetAttributes(const std::string& path) override { return Keep(target_->GetAttributes(path)); }
  bool SetAttributes(const std::string& path, int attributes) override {
    return Keep(target_->SetAttributes(path, attributes));
  }
  bool Rename(const std::string& from, const std::string& to) override { return Keep(target_->Rename(from, to)); }
  bool RenameNoReplace(const std::string& from, const std::string& to) override {
    return Keep(target_->RenameNoReplace(from, to));
  }
  bool Remove(const std::string& path) override { return Keep(target_->Remove(path)); }

 protected:
  // A result of the target, with its error as this file system's own.
  template <typename T>
  T Keep(T result) {
    lastError_ = target_->LastError();
    return result;
  }

 private:
  std::unique_ptr<FileSystem> target_;
};
