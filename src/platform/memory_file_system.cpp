/*
 * Keeps each file as a byte vector under its path, and each open handle as a path, a position and
 * a write flag. Reads, writes, seeks and size queries go through Find, which looks the path up
 * again on every call, so handles on the same file see each other's writes at once.
 */
#include "platform/memory_file_system.h"

#include <algorithm>
#include <cstring>

const std::vector<uint8_t>& MemoryFileSystem::Get(const std::string& path) const {
  // Static, so the reference returned for a missing file stays valid after the call.
  static const std::vector<uint8_t> kNone;
  const auto it = files_.find(path);
  return it == files_.end() ? kNone : it->second;
}

MemoryFileSystem::Handle* MemoryFileSystem::Find(int handle) {
  const auto it = handles_.find(handle);
  // A handle whose file has been removed is refused here, though its entry stays until Close.
  if (it == handles_.end() || files_.count(it->second.path) == 0) {
    lastError_ = DosError::kInvalidHandle;
    return nullptr;
  }
  return &it->second;
}

int MemoryFileSystem::Open(const std::string& path, OpenMode mode) {
  if (files_.count(path) == 0) {
    lastError_ = DosError::kFileNotFound;
    return -1;
  }
  handles_[nextHandle_] = {path, 0, mode != OpenMode::Read};
  // Numbers only count up, so a closed handle's number is not given out again.
  return nextHandle_++;
}

int MemoryFileSystem::Create(const std::string& path) {
  if (files_.count(path) != 0) {
    lastError_ = DosError::kFileExists;
    return -1;
  }
  files_[path].clear();
  handles_[nextHandle_] = {path, 0, true};
  return nextHandle_++;
}

long MemoryFileSystem::Read(int handle, void* buffer, long count) {
  Handle* h = Find(handle);
  if (h == nullptr || count < 0) return -1;
  const std::vector<uint8_t>& bytes = files_[h->path];
  const long size = static_cast<long>(bytes.size());
  // With 10 bytes and the position at 8, a request for 5 gives 2. A position past the end gives 0,
  // not an error.
  const long n = std::max(0L, std::min(count, size - h->position));
  if (n > 0) std::memcpy(buffer, bytes.data() + h->position, static_cast<size_t>(n));
  h->position += n;
  return n;
}

long MemoryFileSystem::Write(int handle, const void* buffer, long count) {
  Handle* h = Find(handle);
  if (h == nullptr || count < 0) return -1;
  if (!h->writable) {
    lastError_ = DosError::kAccessDenied;
    return -1;
  }
  std::vector<uint8_t>& bytes = files_[h->path];
  const size_t end = static_cast<size_t>(h->position + count);
  // Writing past the end fills the gap with zeros: 2 bytes at position 10 of a 4-byte file make it
  // 12 long, with bytes 4 to 9 zero.
  if (bytes.size() < end) bytes.resize(end, 0);
  std::memcpy(bytes.data() + h->position, buffer, static_cast<size_t>(count));
  h->position += count;
  return count;
}

long MemoryFileSystem::Seek(int handle, long offset) {
  Handle* h = Find(handle);
  if (h == nullptr) return -1;
  if (offset < 0) {
    lastError_ = DosError::kSeekError;
    return -1;
  }
  // Not checked against the size, as Read and Write both cope with a position past the end.
  h->position = offset;
  return offset;
}

long MemoryFileSystem::Size(int handle) {
  Handle* h = Find(handle);
  return h == nullptr ? -1 : static_cast<long>(files_[h->path].size());
}

bool MemoryFileSystem::Close(int handle) {
  // Bypasses Find, so a handle can still be closed after its file was removed.
  if (handles_.erase(handle) == 0) {
    lastError_ = DosError::kInvalidHandle;
    return false;
  }
  return true;
}

int MemoryFileSystem::GetAttributes(const std::string& path) {
  if (files_.count(path) == 0) {
    lastError_ = DosError::kFileNotFound;
    return -1;
  }
  return 0x20;
}

// The attributes are dropped; success only means that the file exists.
bool MemoryFileSystem::SetAttributes(const std::string& path, int) { return GetAttributes(path) >= 0; }

bool MemoryFileSystem::Rename(const std::string& from, const std::string& to) {
  const auto it = files_.find(from);
  if (it == files_.end()) {
    lastError_ = DosError::kFileNotFound;
    return false;
  }
  // The bytes are taken out before the erase, so renaming a file to its own name keeps its
  // contents.
  std::vector<uint8_t> bytes = std::move(it->second);
  files_.erase(it);
  files_[to] = std::move(bytes);
  // Handles open on the old name follow the file to the new one.
  for (auto& [n, h] : handles_) {
    if (h.path == from) h.path = to;
  }
  return true;
}

bool MemoryFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
  // Checked first because Rename replaces whatever is at the destination.
  if (files_.count(to) != 0) {
    lastError_ = DosError::kFileExists;
    return false;
  }
  return Rename(from, to);
}

bool MemoryFileSystem::Remove(const std::string& path) {
  if (files_.erase(path) == 0) {
    lastError_ = DosError::kFileNotFound;
    return false;
  }
  return true;
}
