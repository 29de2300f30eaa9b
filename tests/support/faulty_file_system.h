// The machine's file system with one operation made to fail on demand, as a
// full disk or a failing medium would.
#pragma once

#include <string>

#include "platform/posix_file_system.h"

class FaultyFileSystem : public PosixFileSystem {
 public:
  enum class Op { None, Open, Create, Read, Write, Sync, Close, Rename };
  // The op fails every time from its failAfter-th call on (0: the first call).
  void FailOn(Op op, int dosCode, int failAfter = 0) {
    op_ = op;
    dosCode_ = dosCode;
    remaining_ = failAfter;
  }

  int Open(const std::string& path, OpenMode mode) override {
    return Fails(Op::Open) ? -1 : PosixFileSystem::Open(path, mode);
  }
  int Create(const std::string& path) override { return Fails(Op::Create) ? -1 : PosixFileSystem::Create(path); }
  long Read(int h, void* b, long n) override { return Fails(Op::Read) ? -1 : PosixFileSystem::Read(h, b, n); }
  long Write(int h, const void* b, long n) override {
    if (!Fails(Op::Write)) return PosixFileSystem::Write(h, b, n);
    // A medium that fails half-way: some bytes reach the file first.
    PosixFileSystem::Write(h, b, n / 2);
    return -1;
  }
  bool Sync(int h) override { return !Fails(Op::Sync) && PosixFileSystem::Sync(h); }
  bool Close(int h) override {
    const bool ok = PosixFileSystem::Close(h);
    return !Fails(Op::Close) && ok;
  }
  bool Rename(const std::string& a, const std::string& b) override {
    return !Fails(Op::Rename) && PosixFileSystem::Rename(a, b);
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
