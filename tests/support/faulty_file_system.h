// Any file system (the machine's by default) with one operation made to fail
// on demand, as a full disk or a failing medium would.
#pragma once

#include <memory>
#include <string>

#include "platform/file_system_wrapper.h"
#include "platform/posix_file_system.h"

class FaultyFileSystem : public FileSystemWrapper {
 public:
  enum class Op { None, Open, Create, Read, Write, Sync, Close, Rename };
  explicit FaultyFileSystem(std::unique_ptr<FileSystem> target = std::make_unique<PosixFileSystem>())
      : FileSystemWrapper(std::move(target)) {}
  // The op fails every time from its failAfter-th call on (0: the first call).
  void FailOn(Op op, int dosCode, int failAfter = 0) {
    op_ = op;
    dosCode_ = dosCode;
    remaining_ = failAfter;
  }

  int Open(const std::string& path, OpenMode mode) override {
    return Fails(Op::Open) ? -1 : FileSystemWrapper::Open(path, mode);
  }
  int Create(const std::string& path) override { return Fails(Op::Create) ? -1 : FileSystemWrapper::Create(path); }
  long Read(int h, void* b, long n) override { return Fails(Op::Read) ? -1 : FileSystemWrapper::Read(h, b, n); }
  long Write(int h, const void* b, long n) override {
    if (!Fails(Op::Write)) return FileSystemWrapper::Write(h, b, n);
    // A medium that fails half-way: some bytes reach the file first.
    FileSystemWrapper::Write(h, b, n / 2);
    lastError_ = dosCode_;
    return -1;
  }
  bool Sync(int h) override { return !Fails(Op::Sync) && FileSystemWrapper::Sync(h); }
  bool Close(int h) override {
    const bool ok = FileSystemWrapper::Close(h);
    return !Fails(Op::Close) && ok;
  }
  bool Rename(const std::string& a, const std::string& b) override {
    return !Fails(Op::Rename) && FileSystemWrapper::Rename(a, b);
  }

 private:
  // Failing operations go through the critical-error hook like real ones.
  bool Fails(Op op) {
    if (op != op_) return false;
    if (remaining_ > 0) { --remaining_; return false; }
    while (RaiseCriticalError(dosCode_, false) == CriticalAnswer::Retry) {
      ++retries;
      if (retries > 100) break;
    }
    lastError_ = dosCode_;
    return true;
  }
  Op op_ = Op::None;
  int dosCode_ = 0;
  int remaining_ = 0;

 public:
  int retries = 0;
};
