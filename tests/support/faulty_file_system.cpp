/*
 * Puts failures in front of another file system's Create, Read and Write: each counts its attempts
 * and lets Strike decide, and the critical-error answer then chooses between another try and -1.
 */
#include "faulty_file_system.h"

bool FaultyFileSystem::Strike(Fault& f, bool* retry) {
  // With failAt 3 and failuresLeft 2, calls 1 and 2 pass, call 3 fails, its retry fails as call 4,
  // and call 5 passes.
  if (f.failAt == 0 || f.calls < f.failAt || f.failuresLeft == 0) return false;
  --f.failuresLeft;
  lastError_ = f.dosCode;
  *retry = RaiseCriticalError(f.dosCode, false) == CriticalAnswer::Retry;
  return true;
}

int FaultyFileSystem::Create(const std::string& path) {
  for (;;) {
    ++create_.calls;
    bool retry = false;
    if (!Strike(create_, &retry)) return Pass(inner_->Create(path));
    if (!retry) return -1;
  }
}

long FaultyFileSystem::Read(int handle, void* buffer, long count) {
  for (;;) {
    ++read_.calls;
    bool retry = false;
    if (!Strike(read_, &retry)) return Pass(inner_->Read(handle, buffer, count));
    if (!retry) return -1;
  }
}

long FaultyFileSystem::Write(int handle, const void* buffer, long count) {
  for (;;) {
    ++write_.calls;
    bool retry = false;
    if (!Strike(write_, &retry)) return Pass(inner_->Write(handle, buffer, count));
    if (!retry) return -1;
  }
}
