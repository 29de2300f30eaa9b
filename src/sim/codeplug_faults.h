// Faults of a simulated radio's memory, as a radio left half-written or with
// a damaged codeplug would have them: a block apart from its checksum byte,
// and pointer words that aim somewhere else (into a block, or near FFFF).
// Their text forms are those of radiosim's --apart and --pointer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sim/codeplug.h"

enum class CodeplugBlock : uint8_t { Identity, LowPort, BandLimits, SecondAlignment };

// "identity", "low-port", "band-limits", "second-alignment".
std::optional<CodeplugBlock> ParseCodeplugBlock(std::string_view name);
const char* CodeplugBlockName(CodeplugBlock block);
// Where the block lies in this image (the second alignment block where its
// pointer says) and how many bytes its checksum covers.
void CodeplugBlockPlace(const MemoryImage& memory, CodeplugBlock block, uint16_t& address, int& length);

// Moves the block's checksum byte off by one, so the block no longer matches it.
void PutBlockApart(MemoryImage& memory, CodeplugBlock block);

// The pointer words the program reads from the radio.
enum class RadioPointerWord : uint8_t {
  ControlBlock,  // 0xFF95
  ChannelSlot,   // control block + 0x00
  Scratch,       // control block + 0x1B
  Modulation,    // control block + 0x1D
  Signal,        // control block + 0x21
  Aux,           // 0xB68B
  SecondBlock,   // 0xB691
};

// "NAME=HEX", NAME one of control, slot, scratch, modulation, signal, aux,
// second; e.g. "scratch=B600". Nothing, with error set, on a malformed text.
struct PointerAim {
  RadioPointerWord word = RadioPointerWord::Scratch;
  uint16_t target = 0;
};
std::optional<PointerAim> ParsePointerAim(std::string_view text, std::string& error);
std::string DescribePointerAim(const PointerAim& aim);

// Writes the pointer word; a word inside the band-limit block gets that
// block's checksum mended, so that the pointer is the only fault.
void AimPointer(MemoryImage& memory, const PointerAim& aim);
