/*
 * Turns a block read from a radio into a file of its own and back again. EncodeBlockArchive and
 * DecodeBlockArchive hold the two sides of one byte layout, so a change to one needs the same
 * change in the other. WriteBlockArchive joins ArchiveDirectory and ArchiveFileName into a path,
 * writes the encoded bytes under a temporary name and renames that file into place. StampWithNow
 * belongs before it, since the date and time go into both name and header. A failed write leaves
 * its code in gLastArchiveError for ArchiveFailureLine.
 */
#include "files/block_archive.h"
#include "files/texts.h"

#include <cstdio>
#include <cstring>

#include "files/configuration.h"
#include "files/place_line.h"
#include "platform/file_system.h"
#include "platform/platform.h"

namespace {

// Copies of one block's archive within one second, at the most.
constexpr int kMaxCopies = 99;
// Spelled out as single characters because a string literal would add a NUL and make sizeof 9,
// which would shift every field after it.
constexpr char kMagic[8] = {'V', 'X', 'A', 'R', 'C', 'H', 'V', '1'};

// Writes exactly width bytes, cutting longer text, so that the fields behind it keep their
// offsets: "VX27" in 8 becomes "VX27" and four blanks.
void PutPadded(std::vector<uint8_t>& out, const std::string& s, size_t width) {
  for (size_t i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(i < s.size() ? s[i] : ' '));
}

// The caller must know that at + width lies within the input; DecodeBlockArchive checks the size
// first.
std::string GetTrimmed(const std::vector<uint8_t>& in, size_t at, size_t width) {
  std::string s(reinterpret_cast<const char*>(&in[at]), width);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

// For 0x10 and 0xF5 the sum wraps to 0x05 and the result is 0xFB; 0x05 + 0xFB is 0 again in 8
// bits. No bytes give 0.
uint8_t ChecksumOf(const std::vector<uint8_t>& bytes) {
  uint8_t sum = 0;
  for (uint8_t b : bytes) sum = static_cast<uint8_t>(sum + b);
  return static_cast<uint8_t>(-sum);
}

std::string ArchiveFileName(const BlockArchive& a) {
  std::string serial;
  for (char c : a.serial) {
    const bool safe = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
    serial.push_back(safe ? c : '_');
  }
  while (!serial.empty() && serial.back() == '_') serial.pop_back();
  // A serial number of blanks alone has become underscores and lost them all by now.
  if (serial.empty()) serial = "NOSERIAL";
  char tail[48];
  std::snprintf(tail, sizeof tail, "_%04X_%04d%02d%02d_%02d%02d%02d.ARC", a.address, a.year, a.month, a.day, a.hour,
                a.minute, a.second);
  return serial + tail;
}

std::string ArchiveDirectory() {
  std::string dir = gConfig.PathName1.str();
  while (!dir.empty() && (dir.back() == ' ' || dir.back() == '\0')) dir.pop_back();
  while (!dir.empty() && (dir.front() == ' ' || dir.front() == '\0')) dir.erase(0, 1);
  return dir;
}

std::vector<uint8_t> EncodeBlockArchive(const BlockArchive& a) {
  std::vector<uint8_t> out(kMagic, kMagic + sizeof kMagic);
  PutPadded(out, a.model, 8);
  PutPadded(out, a.serial, 10);
  out.push_back(static_cast<uint8_t>(a.address & 0xFF));
  out.push_back(static_cast<uint8_t>(a.address >> 8));
  out.push_back(static_cast<uint8_t>(a.block.size() & 0xFF));
  out.push_back(static_cast<uint8_t>(a.block.size() >> 8));
  out.push_back(static_cast<uint8_t>(a.year & 0xFF));
  out.push_back(static_cast<uint8_t>(a.year >> 8));
  for (int v : {a.month, a.day, a.hour, a.minute, a.second}) out.push_back(static_cast<uint8_t>(v));
  out.insert(out.end(), a.block.begin(), a.block.end());
  out.push_back(a.checksum);
  return out;
}

bool DecodeBlockArchive(const std::vector<uint8_t>& in, BlockArchive& a, ArchiveProblem& why) {
  // The size test must come first: it keeps memcmp and the fixed offsets below inside the input.
  // The least that passes is 38 bytes.
  if (in.size() < kArchiveHeaderSize + 1 || std::memcmp(in.data(), kMagic, sizeof kMagic) != 0) {
    why = {.fault = ArchiveFault::NotAnArchive};
    return false;
  }
  const size_t length = in[28] | (in[29] << 8);
  // The size must match exactly, so bytes left over are refused as well as missing ones: a 64-byte
  // block needs 37 + 64 + 1 = 102. The archive passed in is still untouched at this point.
  if (length == 0 || length > kArchiveMaxBlock || in.size() != kArchiveHeaderSize + length + 1) {
    why = {.fault = ArchiveFault::WrongLength};
    return false;
  }
  a.model = GetTrimmed(in, 8, 8);
  a.serial = GetTrimmed(in, 16, 10);
  a.address = static_cast<uint16_t>(in[26] | (in[27] << 8));
  a.year = in[30] | (in[31] << 8);
  a.month = in[32];
  a.day = in[33];
  a.hour = in[34];
  a.minute = in[35];
  a.second = in[36];
  a.block.assign(in.begin() + kArchiveHeaderSize, in.begin() + static_cast<long>(kArchiveHeaderSize + length));
  // Carried over as stored; decoding does not compare it with the block.
  a.checksum = in.back();
  return true;
}

namespace {

int gLastArchiveError = 0;

}  // namespace

void ResetArchiveState() { gLastArchiveError = 0; }

std::string ArchiveFailureLine() {
  TextId causeId = TextId::folder_refused;
  switch (gLastArchiveError) {
    case DosError::kFileNotFound:
    case DosError::kPathNotFound:
      causeId = TextId::folder_missing;
      break;
    case DosError::kAccessDenied:
    case DosError::kWriteProtect:
      causeId = TextId::folder_not_writable;
      break;
    case DosError::kDiskFull:
      causeId = TextId::folder_full;
      break;
    default:
      break;
  }
  // Read from the configuration again, so the line names the folder set now, even if it was
  // changed after the failed write.
  const std::string dir = ArchiveDirectory();
  return PlaceLine(dir.empty() ? std::string(Say(TextId::current_folder)) : dir, Say(causeId));
}

void StampWithNow(BlockArchive& archive) {
  const CalendarDate date = ThePlatform().Today();
  const TimeOfDay time = ThePlatform().Now();
  archive.year = date.year;
  archive.month = date.month;
  archive.day = date.day;
  archive.hour = time.hour;
  archive.minute = time.minute;
  archive.second = time.second;
}

std::string WriteBlockArchive(const BlockArchive& archive) {
  const std::string dir = ArchiveDirectory();
  FileSystem& fs = ThePlatform().Files();
  gLastArchiveError = 0;
  const std::string base = (dir.empty() ? std::string() : dir + "/") + ArchiveFileName(archive);
  const std::string fresh = base + ".new";
  const std::vector<uint8_t> bytes = EncodeBlockArchive(archive);
  const int handle = CreateAnew(fs, fresh);
  if (handle < 0) {
    gLastArchiveError = fs.LastError();
    return "";
  }
  const long size = static_cast<long>(bytes.size());
  const bool written = fs.Write(handle, bytes.data(), size) == size && fs.Sync(handle);
  // Closed whether or not the write succeeded, so the handle is not left open.
  const bool closed = fs.Close(handle);
  // Two archives of one block within a second get their own files: an
  // archive, or a link someone put in an archive's place, is never replaced.
  std::string path;
  bool placed = false;
  for (int copy = 1; written && closed && copy <= kMaxCopies; ++copy) {
    // Copy 1 takes the plain name; copy 2 drops the four characters ".ARC" and ends in "-2.ARC".
    path = copy == 1 ? base : base.substr(0, base.size() - 4) + "-" + std::to_string(copy) + ".ARC";
    placed = fs.RenameNoReplace(fresh, path);
    // A name already taken is the one failure that another number can cure.
    if (placed || fs.LastError() != DosError::kFileExists) break;
  }
  if (!placed) {
    // Fetched before Remove, which is a file operation too and may leave a code of its own.
    gLastArchiveError = fs.LastError();
    fs.Remove(fresh);
    return "";
  }
  return path;
}
