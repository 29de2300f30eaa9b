// Input: byte 0 chooses the lookup (bit 0: extended) and byte 1 the test set;
// bytes 2, 3 and 4 are the radio's identity bytes 11, 12 and 14; the rest is
// the model definition file. Whatever the file holds, the lookup stays inside
// the file and its areas (the sanitizers watch) and gives one of its results.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "files/model_definitions.h"
#include "files/model_info.h"
#include "platform/headless/headless_platform.h"
#include "platform/memory_file_system.h"

namespace {

HeadlessPlatform& FuzzPlatform() {
  static HeadlessPlatform* platform = [] {
    auto* p = new HeadlessPlatform();
    SetPlatform(p);
    return p;
  }();
  return *platform;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  HeadlessPlatform& platform = FuzzPlatform();
  auto files = std::make_unique<MemoryFileSystem>();
  files->Put("VX27.MDF", std::vector<uint8_t>(data + 5, data + size));
  platform.SetFiles(std::move(files));
  ResetModelState();
  ResetModelDefinitionState();
  gModel.ModelInfo.Name = "VX27";

  const bool found = (data[0] & 1) != 0 ? ApplyModelDefinition(data[2], data[3], data[4])
                                        : ApplyModelDefinition(data[2], data[3]);
  if (found && gModel.ModelNumberText.size() != 14) __builtin_trap();
  if (!found && !gModel.ModelNumberText.empty()) __builtin_trap();
  if (gModelDefinitions.FileHandle != -1) __builtin_trap();  // closed after every lookup
  SelectTestFrequencySet(data[1] % 20);

  // Records anywhere, as the menus may ask for them.
  if (OpenModelDefinitionFile()) {
    uint8_t area[64];
    for (int section = 0; section < kSectionCount; ++section) {
      ReadSectionRecord(section, data[1] * 16 + data[4], area);
      ReadSectionRecord(section, data[3], std::span<uint8_t>(area, 16));
    }
    CloseModelDefinitionFile();
  }
  return 0;
}
