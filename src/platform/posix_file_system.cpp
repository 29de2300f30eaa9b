#include "platform/posix_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/regular_file.h"

bool PosixFileSystem::Failed(int err) {
  bool critical = false;
  lastError_ = DosErrorFromErrno(err, &critical);
  return critical && RaiseCriticalError(lastError_, false) == CriticalAnswer::Retry;
}

int PosixFileSystem::Open(const std::string& path, OpenMode mode) {
  const int flags = mode == OpenMode::Read ? O_RDONLY : mode == OpenMode::Write ? O_WRONLY : O_RDWR;
  for (;;) {
    const int fd = OpenRegularFile(path, flags);
    if (fd >= 0) return fd;
    // A missing file is an ordinary result, never a critical error; so is a
    // file that may not be read (it is no write-protected medium), and a
    // directory, FIFO or device in a file's place, refused as DOS refused a
    // directory.
    if (errno == ENOENT) { lastError_ = DosError::kFileNotFound; return -1; }
    if (errno == EISDIR || errno == EINVAL) { lastError_ = DosError::kAccessDenied; return -1; }
    if (errno == EACCES && mode == OpenMode::Read) { lastError_ = DosError::kAccessDenied; return -1; }
    if (!Failed(errno)) return -1;
  }
}

int PosixFileSystem::Create(const std::string& path) {
  for (;;) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) return fd;
    if (errno == ENOENT) { lastError_ = DosError::kPathNotFound; return -1; }
    if (errno == EEXIST) { lastError_ = DosError::kFileExists; return -1; }
    if (!Failed(errno)) return -1;
  }
}

long PosixFileSystem::Read(int handle, void* buffer, long count) {
  for (;;) {
    const ssize_t n = ::read(handle, buffer, static_cast<size_t>(count));
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    if (!Failed(errno)) return -1;
  }
}

long PosixFileSystem::Write(int handle, const void* buffer, long count) {
  const char* p = static_cast<const char*>(buffer);
  long done = 0;
  while (done < count) {
    const ssize_t n = ::write(handle, p + done, static_cast<size_t>(count - done));
    if (n > 0) { done += n; continue; }
    if (n < 0 && errno == EINTR) continue;
    if (!Failed(n < 0 ? errno : ENOSPC)) return -1;
  }
  return done;
}

long PosixFileSystem::Seek(int handle, long offset) {
  for (;;) {
    const off_t at = ::lseek(handle, offset, SEEK_SET);
    if (at >= 0) return static_cast<long>(at);
    if (!Failed(errno)) return -1;
  }
}

long PosixFileSystem::Size(int handle) {
  struct stat st {};
  if (::fstat(handle, &st) != 0) { Failed(errno); return -1; }
  return static_cast<long>(st.st_size);
}

bool PosixFileSystem::Sync(int handle) {
  for (;;) {
    if (::fsync(handle) == 0) return true;
    if (errno == EINVAL || errno == EROFS) return true;  // nothing to flush on this kind of file
    if (!Failed(errno)) return false;
  }
}

bool PosixFileSystem::Close(int handle) {
  if (::close(handle) == 0) return true;
  Failed(errno);
  return false;
}

int PosixFileSystem::GetAttributes(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    lastError_ = DosErrorFromErrno(errno, nullptr);
    return -1;
  }
  int attributes = 0x20;
  if ((st.st_mode & S_IWUSR) == 0) attributes |= 0x01;
  if (S_ISDIR(st.st_mode)) attributes = 0x10;
  return attributes;
}

bool PosixFileSystem::SetAttributes(const std::string& path, int attributes) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    lastError_ = DosErrorFromErrno(errno, nullptr);
    return false;
  }
  mode_t mode = st.st_mode & 07777;
  mode = (attributes & 0x01) != 0 ? (mode & ~static_cast<mode_t>(0222)) : (mode | S_IWUSR);
  for (;;) {
    if (::chmod(path.c_str(), mode) == 0) return true;
    if (!Failed(errno)) return false;
  }
}

bool PosixFileSystem::Rename(const std::string& from, const std::string& to) {
  // rename never follows a link, but a link (or a directory, a device) in the
  // place of a file is someone else's, not ours to take away.
  struct stat st {};
  if (::lstat(to.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    lastError_ = DosError::kNotAFile;
    return false;
  }
  for (;;) {
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    if (!Failed(errno)) return false;
  }
}

bool PosixFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
  for (;;) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST) { lastError_ = DosError::kFileExists; return false; }
    if (errno != EINVAL && errno != ENOSYS) {
      if (!Failed(errno)) return false;
      continue;
    }
    // A file system without the flag: a hard link does the same, and where
    // there are none either, looking first leaves only a moment's race.
    if (::link(from.c_str(), to.c_str()) == 0) {
      ::unlink(from.c_str());
      return true;
    }
    if (errno == EEXIST) { lastError_ = DosError::kFileExists; return false; }
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) { lastError_ = DosError::kFileExists; return false; }
    return Rename(from, to);
  }
}

bool PosixFileSystem::Remove(const std::string& path) {
  if (::unlink(path.c_str()) == 0) return true;
  lastError_ = DosErrorFromErrno(errno, nullptr);
  return false;
}
