// Files as DOS offered them: handles, read, write, seek, attributes, with
// failures as results. Where DOS raised a critical error (a medium that may
// not be written, is not there, or fails), the file system asks the installed
// critical-error hook first, which answers retry or fail.
#pragma once

#include <cstdint>
#include <string>

enum class OpenMode { Read, Write, ReadWrite };

enum class CriticalAnswer { Retry, Fail };

// dosCode: the DOS extended error code; onPrinter: a printer, not a disk.
using CriticalErrorHook = CriticalAnswer (*)(int dosCode, bool onPrinter);
void SetCriticalErrorHook(CriticalErrorHook hook);
// Asks the hook (Fail when none is installed).
CriticalAnswer RaiseCriticalError(int dosCode, bool onPrinter);

// DOS extended error codes the platform reports.
namespace DosError {
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kTooManyOpenFiles = 4;
constexpr int kAccessDenied = 5;
constexpr int kInvalidHandle = 6;
constexpr int kWriteProtect = 19;
constexpr int kDriveNotReady = 21;
constexpr int kSeekError = 25;
constexpr int kOutOfPaper = 28;
constexpr int kWriteFault = 29;
constexpr int kReadFault = 30;
constexpr int kGeneralFailure = 31;
constexpr int kDiskFull = 39;
constexpr int kFileExists = 80;
// Not DOS's own: a link, or anything but a regular file, where a file is to
// be replaced.
constexpr int kNotAFile = 0x100;
}  // namespace DosError

// Maps a POSIX errno to the DOS extended error code; sets *critical when DOS
// would have raised a critical error for it.
int DosErrorFromErrno(int err, bool* critical);

class FileSystem;

// Creates path anew in fs: a file or a link already there (a save cut short,
// or a name someone planted) is taken away first, never followed or written
// through; the handle, or -1 with fs's LastError set.
int CreateAnew(FileSystem& fs, const std::string& path);

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Returns a handle (>= 0), or -1 with LastError set.
  virtual int Open(const std::string& path, OpenMode mode) = 0;
  // Creates a new, empty file at path, never through a link: anything
  // already there, a link included, is kFileExists; handle or -1.
  virtual int Create(const std::string& path) = 0;
  // Bytes transferred, or -1 on error.
  virtual long Read(int handle, void* buffer, long count) = 0;
  virtual long Write(int handle, const void* buffer, long count) = 0;
  // Moves to offset from the start; the new position or -1.
  virtual long Seek(int handle, long offset) = 0;
  // The file's size, or -1.
  virtual long Size(int handle) = 0;
  // Writes what is buffered through to the medium; false on error.
  virtual bool Sync(int handle) = 0;
  virtual bool Close(int handle) = 0;
  // DOS attribute bits (1 read-only, 2 hidden, 4 system, 32 archive), or -1.
  virtual int GetAttributes(const std::string& path) = 0;
  virtual bool SetAttributes(const std::string& path, int attributes) = 0;
  // Replaces to by from in one step; false on error. A link, or anything but
  // a regular file, in to's place is refused (kNotAFile) and left as it is.
  virtual bool Rename(const std::string& from, const std::string& to) = 0;
  // Puts from at to in one step only when nothing at all (not even a link)
  // is there; kFileExists otherwise.
  virtual bool RenameNoReplace(const std::string& from, const std::string& to) = 0;
  virtual bool Remove(const std::string& path) = 0;
  // The DOS extended error code of the last failure.
  int LastError() const { return lastError_; }

 protected:
  int lastError_ = 0;
};
