// Input: a configuration file. What is read from it is saved as a whole
// record of the file's size and reads back the same, and no path is longer
// than its field.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "files/configuration.h"
#include "files/model_info.h"
#include "platform/headless/headless_platform.h"
#include "platform/memory_file_system.h"
#include "screen/color_scheme.h"

namespace {

// Holds copies of both globals, so a later load cannot alter what was captured.
struct Loaded {
  ConfigRecord config;
  ColorScheme colours;
};

Loaded Now() { return {gConfig, gColors}; }

bool Same(const Loaded& a, const Loaded& b) {
  return a.config.PathName1 == b.config.PathName1 && a.config.PathName2 == b.config.PathName2 &&
         a.config.PathName3 == b.config.PathName3 && a.config.RadioPort == b.config.RadioPort &&
         a.config.AuxiliarySetting == b.config.AuxiliarySetting && a.config.Language == b.config.Language &&
         std::memcmp(&a.colours, &b.colours, sizeof a.colours) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HeadlessPlatform platform;
  auto files = std::make_unique<MemoryFileSystem>();
  // Taken before the move below: the platform then owns the file system, and this reference still
  // reaches it.
  MemoryFileSystem& disk = *files;
  disk.Put("VX27.CFG", std::vector<uint8_t>(data, data + size));
  platform.SetFiles(std::move(files));
  SetPlatform(&platform);
  gModel.ModelInfo.Name = "VX27";
  // The globals outlive a call, so each input starts from the same state.
  ResetConfigurationState();
  SetConfigurationDefaults();

  const bool failed = LoadConfiguration() == ConfigFileResult::Failed;
  // Only the length decides: one byte short must fail, one byte extra must still load.
  if (failed != (size < kConfigFileSize)) __builtin_trap();
  // Checked after a failed load too.
  for (const PathText* p : {&gConfig.PathName1, &gConfig.PathName2, &gConfig.PathName3}) {
    if (p->size() > 64) __builtin_trap();
  }
  if (!failed) {
    const Loaded first = Now();
    if (SaveConfiguration() == ConfigFileResult::Failed) __builtin_trap();
    // An input longer than the record must shrink to it when saved.
    if (disk.Get("VX27.CFG").size() != kConfigFileSize) __builtin_trap();
    // Overwrites the loaded values; otherwise a second load that changed nothing would still
    // compare equal.
    SetConfigurationDefaults();
    if (LoadConfiguration() == ConfigFileResult::Failed || !Same(first, Now())) __builtin_trap();
  }
  // The platform is a local, so the global pointer must be cleared before it is destroyed.
  SetPlatform(nullptr);
  return 0;
}
