// Input: an archive file as vxlink restore reads it. An archive that is read
// is exactly the file its own fields make, its file name stays in the
// archive folder, and one that is taken for a restore holds a block the
// program archives with a checksum that matches it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "files/archive_words.h"
#include "files/block_archive.h"
#include "radioinfo/archive_restore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  BlockArchive archive;
  ArchiveProblem why;
  if (!DecodeBlockArchive(bytes, archive, why)) {
    if (why.fault == ArchiveFault::None) __builtin_trap();
    return 0;
  }
  if (EncodeBlockArchive(archive) != bytes) __builtin_trap();
  for (const char c : ArchiveFileName(archive)) {
    if (c == '/' || static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) __builtin_trap();
  }
  BlockArchive checked;
  if (CheckBlockArchive(bytes, checked, why)) {
    if (ChecksumOf(checked.block) != checked.checksum || checked.block.size() > kArchiveMaxBlock) __builtin_trap();
  } else {
    for (const char c : ArchiveProblemSentence(why)) {
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) __builtin_trap();
    }
  }
  return 0;
}
