// The memory image of a simulated radio: 64 KiB addressed by 16-bit
// addresses, with a consistent codeplug (identity, alignment and band-limit
// blocks with their checksums, the working memory the screens use). The
// layout is described in README.md beside this file.
#pragma once

#include <array>
#include <cstdint>

#include "base/builds.h"

using MemoryImage = std::array<uint8_t, 65536>;

// A radio of one of the builds' families (base/builds.h), by its row there.
struct RadioModel {
  uint8_t row = 0;
  // The first two rows, as the tests and the demo know them.
  static const RadioModel Vx27, Vx29;
  const BuildRow& Build() const { return AllBuilds()[row]; }
  bool operator==(const RadioModel&) const = default;
};
inline constexpr RadioModel RadioModel::Vx27{0};
inline constexpr RadioModel RadioModel::Vx29{1};
// The radio of the build with that program name ("vx29"); false when none.
bool RadioModelNamed(const char* program, RadioModel& model);

// Radio addresses of the codeplug.
inline constexpr uint16_t kPairSelectorAddress = 0x0004;
inline constexpr uint16_t kIdentityAddress = 0xB600;   // 42 bytes, checksum at 0xB62A
inline constexpr int kIdentityLength = 42;
inline constexpr uint16_t kLowPortBlockAddress = 0xB62B;  // 60 bytes, the last is its checksum
inline constexpr int kLowPortBlockLength = 60;
inline constexpr uint16_t kChannelWordsAddress = 0xB653;  // word of channel ch at + 2 * ch
inline constexpr int kChannelCount = 9;
inline constexpr uint16_t kBandLimitAddress = 0xB667;  // 44 bytes, checksum at 0xB693
inline constexpr int kBandLimitLength = 44;
inline constexpr uint16_t kBaseWordAddress = 0xB669;
inline constexpr uint16_t kAuxPointerAddress = 0xB68B;
inline constexpr uint16_t kSecondBlockPointerAddress = 0xB691;
inline constexpr uint16_t kControlBlockPointerAddress = 0xFF95;

// Working memory (RAM) the screens reach through the control block.
inline constexpr uint16_t kControlBlock = 0xF000;
inline constexpr uint16_t kChannelPointerSlot = 0xF040;
inline constexpr uint16_t kScratchChannel = 0xF060;
inline constexpr uint16_t kModulationControl = 0xF080;
inline constexpr uint16_t kSignalStrength = 0xF0A0;  // the reading is at + 2
// The battery monitor: its converter's reading of the battery voltage, then
// the low-battery flags (bit 0 NiCd receive, 1 NiCd transmit, 2 alkaline
// receive, 3 alkaline transmit: set while the reading is below that
// threshold of the second alignment block).
inline constexpr uint16_t kBatteryMonitor = 0xF0C0;
inline constexpr uint16_t kHomeChannelRecord = 0xF100;

struct CodeplugOptions {
  RadioModel model = RadioModel::Vx27;
  bool blankSerial = false;  // ten spaces, as on a replacement logic board
};

// A radio as it leaves the factory.
MemoryImage BuildCodeplug(const CodeplugOptions& options);

// The two's complement of the 8-bit sum of length bytes from address on: the
// checksum byte that makes the block and itself add up to 0.
uint8_t BlockChecksumAt(const MemoryImage& memory, uint16_t address, int length);

uint16_t ReadWord(const MemoryImage& memory, uint16_t address);  // high byte first
void WriteWord(MemoryImage& memory, uint16_t address, uint16_t value);

// Length of the second alignment block, chosen by the version and model
// bytes of the identity block: 34, 31 or 29.
int SecondBlockLength(const MemoryImage& memory);

// Recomputes the checksum byte of every codeplug block (after a test or the
// technician edited a block by hand).
void FixChecksums(MemoryImage& memory);

// The serial number the factory gave a model's simulated radio.
const char* FactorySerial(RadioModel model);
