// Copies of radio memory blocks as they were read, kept before the program
// first writes to a block, so that a radio can always be put back the way it
// was (vxlink restore).
//
// File layout (little-endian):
//   0  8  "VXARCHV1"
//   8  8  model short name, blank padded
//  16 10  the radio's serial number text, blank padded
//  26  2  radio address of the block
//  28  2  block length n (1..512)
//  30  2  year, then month, day, hour, minute, second (1 byte each)
//  37  n  the block
//  37+n 1 the block's checksum byte as read
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct BlockArchive {
  std::string model;   // e.g. "VX27"
  std::string serial;  // as the radio reports it, up to 10 characters
  uint16_t address = 0;
  std::vector<uint8_t> block;
  uint8_t checksum = 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// Why an archive file is not taken; files/archive_words.* gives its words.
enum class ArchiveFault {
  None,
  NotAnArchive,      // too short for an archive, or without its mark
  WrongLength,       // truncated, or a block length the file does not hold
  NotArchivedBlock,  // whole, but of no block the program archives
  ChecksumMismatch,  // the checksum byte does not match the block
};

struct ArchiveProblem {
  ArchiveFault fault = ArchiveFault::None;
  // NotArchivedBlock: what the archive holds.
  size_t length = 0;
  uint16_t address = 0;
};

constexpr size_t kArchiveHeaderSize = 37;
constexpr size_t kArchiveMaxBlock = 512;

// The file name for an archive: serial number (letters, digits and '-' only;
// anything else becomes '_'), block address and date and time, e.g.
// "A123456789_B640_19950922_090500.ARC" ("...-2.ARC" and on when that exists).
std::string ArchiveFileName(const BlockArchive& archive);
// The directory archives go to: PathName1 of the configuration, trimmed of
// blanks, or the current directory when it is blank.
std::string ArchiveDirectory();
// Dates the archive with the date and time of day now.
void StampWithNow(BlockArchive& archive);
// Writes the archive into ArchiveDirectory() (a new file moved into place);
// the path written, or "" when it could not be written whole.
std::string WriteBlockArchive(const BlockArchive& archive);
// After a WriteBlockArchive that failed: the second status line under
// "Archive NOT Updated.", the directory and why, at most 37 characters
// (" /srv/archive Does Not Exist.").
std::string ArchiveFailureLine();
// Forgets why the last archive could not be written.
void ResetArchiveState();
// Encodes and decodes the file's bytes; Decode returns false, with why set
// (NotAnArchive or WrongLength), for anything that is not a whole,
// well-formed archive.
std::vector<uint8_t> EncodeBlockArchive(const BlockArchive& archive);
bool DecodeBlockArchive(const std::vector<uint8_t>& bytes, BlockArchive& archive, ArchiveProblem& why);
// The two's complement of the 8-bit sum of the bytes: what makes block plus
// checksum sum to 0.
uint8_t ChecksumOf(const std::vector<uint8_t>& bytes);
