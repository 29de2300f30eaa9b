// What the monkeys count as harm to a radio: a checksummed block that matches
// neither its checksum nor what it held before, and any byte changed outside
// what a technician can edit on the screens (and the working memory the
// screens set up, and the radio's own reading), so that a block made
// consistent around wrong bytes is caught too.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/codeplug.h"

struct RadioBlock {
  const char* name;
  uint16_t address;
  int length;  // the checksum byte follows
};
// The radio's checksummed blocks.
constexpr RadioBlock kRadioBlocks[] = {{"identity", 0xB600, 42},
                                       {"low-port alignment", 0xB62B, 59},
                                       {"band limits", 0xB667, 44},
                                       {"second alignment", 0xB6A0, 34}};

inline bool BlockWhole(const MemoryImage& memory, const RadioBlock& b) {
  uint8_t sum = 0;
  for (int i = 0; i <= b.length; ++i) sum = static_cast<uint8_t>(sum + memory[static_cast<uint16_t>(b.address + i)]);
  return sum == 0;
}

inline bool BlockAsBefore(const MemoryImage& memory, const MemoryImage& before, const RadioBlock& b) {
  for (int i = 0; i <= b.length; ++i) {
    const auto a = static_cast<uint16_t>(b.address + i);
    if (memory[a] != before[a]) return false;
  }
  return true;
}

// What the screens may change: the fields a technician edits, the block
// checksums, and the radio's working memory they set up for keying and for
// the receive test (the channel pointer, the scratch channel record and the
// modulation control bytes).
inline std::vector<bool> EditableBytes(const MemoryImage& memory) {
  std::vector<bool> editable(65536, false);
  auto mark = [&editable](uint32_t from, uint32_t n) {
    for (uint32_t i = 0; i < n && from + i < editable.size(); ++i) editable[from + i] = true;
  };
  mark(0xB600, 10);    // serial number
  mark(0xB62A, 1);     // its block's checksum
  mark(0xB648, 1);     // low-port value
  mark(0xB666, 1);     // its checksum
  mark(0xB66B, 12);    // transmit pairs and receive limits
  mark(0xB693, 1);     // their checksum
  const uint16_t second = ReadWord(memory, 0xB691);
  mark(second + 0x16u, 4);  // battery thresholds
  mark(second + 0x1Bu, 1);  // signal strength setting
  mark(second + static_cast<uint32_t>(SecondBlockLength(memory)), 1);  // its checksum
  const uint16_t control = ReadWord(memory, 0xFF95);
  mark(ReadWord(memory, control), 2);                                // the channel pointer slot
  mark(ReadWord(memory, static_cast<uint16_t>(control + 0x1Bu)), 8);  // the scratch channel record
  const uint16_t modulation = ReadWord(memory, static_cast<uint16_t>(control + 0x1Du));
  mark(modulation + 8u, 1);
  mark(modulation + 0x0Au, 1);
  mark(ReadWord(memory, static_cast<uint16_t>(control + 0x21u)) + 2u, 1);  // the radio's own signal strength reading
  return editable;
}
