/*
 * Fills a neighbouring ".new" file and renames it over the target only once write, sync and close
 * have all succeeded, so a failure part way touches just the new file.
 */
#include "platform/file_replace.h"

#include "platform/posix_file_system.h"
#include "platform/regular_file.h"

bool ReplaceFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& why) {
  PosixFileSystem fs;
  const std::string fresh = path + ".new";
  const int handle = CreateAnew(fs, fresh);
  if (handle < 0) {
    why = "it cannot be written";
    return false;
  }
  const long size = static_cast<long>(bytes.size());
  const bool written = fs.Write(handle, bytes.data(), size) == size && fs.Sync(handle);
  // Closed even after a failed write, so the handle is not leaked.
  const bool closed = fs.Close(handle);
  if (written && closed && fs.Rename(fresh, path)) return true;
  const std::string kind = NotRegularFileKindNoFollow(path);
  // The reason is settled before Remove, which may set an error code of its own.
  why = fs.LastError() == DosError::kNotAFile && !kind.empty() ? "it is " + kind + ", not a file"
                                                               : "it cannot be written";
  fs.Remove(fresh);
  return false;
}
