#include "platform/file_system.h"

#include <cerrno>

namespace {
CriticalErrorHook gHook = nullptr;
}

void SetCriticalErrorHook(CriticalErrorHook hook) { gHook = hook; }

CriticalAnswer RaiseCriticalError(int dosCode, bool onPrinter) {
  return gHook != nullptr ? gHook(dosCode, onPrinter) : CriticalAnswer::Fail;
}

// The one table from POSIX errors to DOS extended error codes. The critical
// ones are those DOS answered through its critical-error handler rather than
// as a plain failed call: the medium refuses writes (19: a read-only file
// system, a file or directory that may not be written), is not there (21),
// cannot seek (25) or fails (31). A full disk is a plain failure, as under
// DOS, so that a save on it fails with its ordinary result.
int DosErrorFromErrno(int err, bool* critical) {
  struct Row { int err; int dos; bool critical; };
  static constexpr Row kTable[] = {
      {ENOENT, DosError::kFileNotFound, false},
      {ENOTDIR, DosError::kPathNotFound, false},
      {ENAMETOOLONG, DosError::kPathNotFound, false},
      {EMFILE, DosError::kTooManyOpenFiles, false},
      {ENFILE, DosError::kTooManyOpenFiles, false},
      {EBADF, DosError::kInvalidHandle, false},
      {EEXIST, DosError::kFileExists, false},
      {EISDIR, DosError::kAccessDenied, false},
      {EROFS, DosError::kWriteProtect, true},
      {EACCES, DosError::kWriteProtect, true},
      {EPERM, DosError::kWriteProtect, true},
      {ENXIO, DosError::kDriveNotReady, true},
      {ENODEV, DosError::kDriveNotReady, true},
#ifdef ENOMEDIUM
      {ENOMEDIUM, DosError::kDriveNotReady, true},
#endif
      {ESPIPE, DosError::kSeekError, true},
      {ENOSPC, DosError::kDiskFull, false},
      {EDQUOT, DosError::kDiskFull, false},
      {EFBIG, DosError::kDiskFull, false},
      {EIO, DosError::kGeneralFailure, true},
  };
  for (const Row& row : kTable) {
    if (row.err == err) {
      if (critical != nullptr) *critical = row.critical;
      return row.dos;
    }
  }
  if (critical != nullptr) *critical = false;
  return DosError::kAccessDenied;
}

int CreateAnew(FileSystem& fs, const std::string& path) {
  const int handle = fs.Create(path);
  if (handle >= 0 || fs.LastError() != DosError::kFileExists || !fs.Remove(path)) return handle;
  return fs.Create(path);
}
