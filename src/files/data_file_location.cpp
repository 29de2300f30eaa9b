/*
 * Finds shipped data files, first in the current directory and then in gInstalledDir, which can be
 * pointed elsewhere at run time.
 */
#include "files/data_file_location.h"

#include <filesystem>
#include <system_error>

#include "platform/file_system.h"
#include "platform/platform.h"

#ifndef VX_DATA_DIR
#define VX_DATA_DIR "/usr/share/vxtool"
#endif

namespace {
std::string gInstalledDir = VX_DATA_DIR;
}

void SetInstalledDataDirectory(const std::string& dir) { gInstalledDir = dir; }

const std::string& InstalledDataDirectory() { return gInstalledDir; }

void ResetDataFileLocation() { gInstalledDir = VX_DATA_DIR; }

std::string LocateDataFile(const std::string& name) {
  FileSystem& fs = ThePlatform().Files();
  if (fs.GetAttributes(name) >= 0) return name;
  const std::string installed = gInstalledDir + "/" + name;
  if (fs.GetAttributes(installed) >= 0) return installed;
  return name;
}

void UseDataFilesBesideTheProgram() {
  std::error_code error;
  if (std::filesystem::is_directory(InstalledDataDirectory(), error)) return;
  // On Linux this link leads to the running program's own file, wherever it was started from.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return;
  // Two steps up from the program, then down: /opt/x/bin/tool gives /opt/x/share/vxtool.
  const std::filesystem::path beside = program.parent_path().parent_path() / "share" / "vxtool";
  if (std::filesystem::is_directory(beside, error)) SetInstalledDataDirectory(beside.string());
}
