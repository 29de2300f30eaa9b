/*
 * Moves the configuration between memory and its fixed-size file. Saving lays out gConfig and
 * gColors in a Record at the offsets below; loading reads a whole Record first and then spreads it
 * over gConfig and UseColorScheme. Two flags keep what the plain Failed result cannot tell, and
 * each load or save clears its own flag at the start, so they speak of the latest attempt.
 */
#include <array>
#include <cstring>

#include "files/configuration.h"
#include "platform/file_system.h"
#include "platform/platform.h"
#include "screen/color_scheme.h"

namespace {

using Record = std::array<uint8_t, kConfigFileSize>;

// The fields follow one another without gaps: a word at 0, 8 bytes of colours at 2, three paths of
// 65 from 10 to 204, then three words at 205, 207 and 209, which ends at 211. Moving one means
// moving those behind it.
constexpr int kColoursAt = 2;
constexpr int kPathsAt = 10;
constexpr int kPathSize = 65;
constexpr int kRadioPortAt = 205;
constexpr int kAuxiliaryAt = 207;
constexpr int kLanguageAt = 209;

void PutWord(Record& r, int at, uint16_t v) {
  r[at] = static_cast<uint8_t>(v & 0xFF);
  r[at + 1] = static_cast<uint8_t>(v >> 8);
}

uint16_t GetWord(const Record& r, int at) { return static_cast<uint16_t>(r[at] | (r[at + 1] << 8)); }

// A length byte, then the characters; what is left of the 65 bytes stays zero from the cleared
// Record.
void PutPath(Record& r, int at, const PathText& path) {
  r[at] = path.length_byte();
  for (size_t i = 0; i < path.size(); ++i) r[at + 1 + i] = static_cast<uint8_t>(path[i]);
}

PathText GetPath(const Record& r, int at) {
  PathText path;
  // The length comes from the file, so it is capped: a byte of 200 reads 64 characters and stays
  // inside this path's field.
  const size_t length = r[at] < 64 ? r[at] : 64;
  path.Assign(std::string_view(reinterpret_cast<const char*>(&r[at + 1]), length));
  return path;
}

// Reads up to count bytes; the number read (a short file gives fewer).
long ReadUpTo(FileSystem& fs, int handle, uint8_t* into, long count) {
  long done = 0;
  while (done < count) {
    const long n = fs.Read(handle, into + done, count - done);
    // End of file and a read error both stop here; the caller sees a count that is too small.
    if (n <= 0) break;
    done += n;
  }
  return done;
}

bool gConfigurationUnusable = false;
bool gConfigurationPlaceNotAFile = false;

}  // namespace

bool ConfigurationFileWasUnusable() { return gConfigurationUnusable; }

bool ConfigurationPlaceNotAFile() { return gConfigurationPlaceNotAFile; }

void ResetConfigurationState() {
  gConfig = ConfigRecord{};
  gConfigurationUnusable = false;
  gConfigurationPlaceNotAFile = false;
}

ConfigFileResult LoadConfiguration() {
  FileSystem& fs = ThePlatform().Files();
  gConfigurationUnusable = false;
  const int handle = fs.Open(ConfigurationFileName(), OpenMode::Read);
  if (handle < 0) {
    // No file at all is a first start; any other failure is a file to replace.
    gConfigurationUnusable = fs.LastError() != DosError::kFileNotFound && fs.LastError() != DosError::kPathNotFound;
    return ConfigFileResult::Failed;
  }
  Record r{};
  const long got = ReadUpTo(fs, handle, r.data(), kConfigFileSize);
  fs.Close(handle);
  // Tested before anything is assigned, so a short file changes no setting.
  if (got < kConfigFileSize) {
    gConfigurationUnusable = true;
    return ConfigFileResult::Failed;
  }

  ColorScheme colours;
  std::memcpy(&colours, &r[kColoursAt], sizeof colours);
  UseColorScheme(colours);
  gConfig.PathName1 = GetPath(r, kPathsAt);
  gConfig.PathName2 = GetPath(r, kPathsAt + kPathSize);
  gConfig.PathName3 = GetPath(r, kPathsAt + 2 * kPathSize);
  gConfig.RadioPort = GetWord(r, kRadioPortAt);
  gConfig.AuxiliarySetting = GetWord(r, kAuxiliaryAt);
  gConfig.Language = GetWord(r, kLanguageAt);
  return ConfigFileResult::Done;
}

// The record goes to a new file that then replaces the old one in one step,
// so a failed or interrupted save never leaves a half-written configuration.
ConfigFileResult SaveConfiguration() {
  static_assert(sizeof(ColorScheme) == 8);
  Record r{};
  PutWord(r, 0, 0);
  std::memcpy(&r[kColoursAt], &gColors, sizeof gColors);
  PutPath(r, kPathsAt, gConfig.PathName1);
  PutPath(r, kPathsAt + kPathSize, gConfig.PathName2);
  PutPath(r, kPathsAt + 2 * kPathSize, gConfig.PathName3);
  PutWord(r, kRadioPortAt, gConfig.RadioPort);
  PutWord(r, kAuxiliaryAt, gConfig.AuxiliarySetting);
  PutWord(r, kLanguageAt, gConfig.Language);

  FileSystem& fs = ThePlatform().Files();
  const std::string name = ConfigurationFileName();
  const std::string fresh = name + ".new";
  gConfigurationPlaceNotAFile = false;
  const int handle = CreateAnew(fs, fresh);
  if (handle < 0) return ConfigFileResult::Failed;
  const bool written = fs.Write(handle, r.data(), kConfigFileSize) == kConfigFileSize && fs.Sync(handle);
  const bool closed = fs.Close(handle);
  if (!written || !closed || !fs.Rename(fresh, name)) {
    // Asked before Remove, which may set an error of its own.
    gConfigurationPlaceNotAFile = fs.LastError() == DosError::kNotAFile;
    fs.Remove(fresh);
    return ConfigFileResult::Failed;
  }
  return ConfigFileResult::Done;
}
