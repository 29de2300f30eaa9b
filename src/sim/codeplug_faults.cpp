/*
 * Damages a simulated memory image in two ways: a checksum byte that no longer fits its block, or
 * a pointer word with another target. Two name tables translate between text and enum values in
 * both directions. Places are looked up in the image at the time of the call, so a pointer aimed
 * earlier changes where later faults land.
 */
#include "sim/codeplug_faults.h"

#include <charconv>
#include <cstdio>

namespace {

struct BlockName {
  CodeplugBlock block;
  const char* name;
};
constexpr BlockName kBlockNames[] = {
    {CodeplugBlock::Identity, "identity"},
    {CodeplugBlock::LowPort, "low-port"},
    {CodeplugBlock::BandLimits, "band-limits"},
    {CodeplugBlock::SecondAlignment, "second-alignment"},
};

struct PointerName {
  RadioPointerWord word;
  const char* name;
};
constexpr PointerName kPointerNames[] = {
    {RadioPointerWord::ControlBlock, "control"}, {RadioPointerWord::ChannelSlot, "slot"},
    {RadioPointerWord::Scratch, "scratch"},      {RadioPointerWord::Modulation, "modulation"},
    {RadioPointerWord::Signal, "signal"},        {RadioPointerWord::Aux, "aux"},
    {RadioPointerWord::SecondBlock, "second"},
};

// Four of the words are found through the control block pointer as the image holds it now. After
// that pointer is aimed at C000, the scratch word is at C01B, no longer at F01B; to damage both in
// their usual places, aim scratch first.
uint16_t PointerWordAddress(const MemoryImage& m, RadioPointerWord word) {
  const uint16_t control = ReadWord(m, kControlBlockPointerAddress);
  switch (word) {
    case RadioPointerWord::ControlBlock: return kControlBlockPointerAddress;
    // The slot address is the control block's first word, hence no offset.
    case RadioPointerWord::ChannelSlot: return control;
    case RadioPointerWord::Scratch: return static_cast<uint16_t>(control + 0x1B);
    case RadioPointerWord::Modulation: return static_cast<uint16_t>(control + 0x1D);
    case RadioPointerWord::Signal: return static_cast<uint16_t>(control + 0x21);
    case RadioPointerWord::Aux: return kAuxPointerAddress;
    case RadioPointerWord::SecondBlock: return kSecondBlockPointerAddress;
  }
  return kControlBlockPointerAddress;
}

}  // namespace

std::optional<CodeplugBlock> ParseCodeplugBlock(std::string_view name) {
  for (const BlockName& b : kBlockNames) {
    if (name == b.name) return b.block;
  }
  return std::nullopt;
}

const char* CodeplugBlockName(CodeplugBlock block) {
  for (const BlockName& b : kBlockNames) {
    if (b.block == block) return b.name;
  }
  return "?";
}

// The checksum byte lies at address + length for all four blocks, which PutBlockApart relies on. A
// value outside the enum leaves both outputs as the caller set them.
void CodeplugBlockPlace(const MemoryImage& m, CodeplugBlock block, uint16_t& address, int& length) {
  switch (block) {
    case CodeplugBlock::Identity:
      address = kIdentityAddress;
      length = kIdentityLength;
      return;
    case CodeplugBlock::LowPort:
      // Its checksum is its own last byte.
      address = kLowPortBlockAddress;
      length = kLowPortBlockLength - 1;
      return;
    case CodeplugBlock::BandLimits:
      address = kBandLimitAddress;
      length = kBandLimitLength;
      return;
    case CodeplugBlock::SecondAlignment:
      address = ReadWord(m, kSecondBlockPointerAddress);
      length = SecondBlockLength(m);
      return;
  }
}

void PutBlockApart(MemoryImage& m, CodeplugBlock block) {
  uint16_t address = 0;
  int length = 0;
  CodeplugBlockPlace(m, block, address, length);
  // The sum wraps at 16 bits because the second block's pointer may aim near FFFF. In a factory
  // image that block starts at B6A0 and covers 34 bytes, so its checksum is at B6C2.
  uint8_t& checksum = m[static_cast<uint16_t>(address + length)];
  // FF becomes 00, still a mismatch for a block that matched before. Each further call moves the
  // byte on by one more.
  checksum = static_cast<uint8_t>(checksum + 1);
}

std::optional<PointerAim> ParsePointerAim(std::string_view text, std::string& error) {
  const std::string whole(text);
  const size_t eq = text.find('=');
  if (eq == std::string_view::npos) {
    error = "pointer \"" + whole + "\": NAME=HEX expected, e.g. scratch=B600";
    return std::nullopt;
  }
  PointerAim aim;
  // The aim starts out as Scratch, so its word alone cannot tell a match from an unknown name.
  bool known = false;
  for (const PointerName& p : kPointerNames) {
    if (text.substr(0, eq) == p.name) {
      aim.word = p.word;
      known = true;
    }
  }
  if (!known) {
    error = "pointer \"" + whole + "\": unknown pointer \"" + std::string(text.substr(0, eq)) +
            "\" (control, slot, scratch, modulation, signal, aux or second)";
    return std::nullopt;
  }
  const std::string_view hex = text.substr(eq + 1);
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
  // The end check rejects trailing characters: "0xB600" stops at the x after reading 0. The range
  // check keeps the cast below from cutting 12345 down to 2345.
  if (hex.empty() || ec != std::errc() || end != hex.data() + hex.size() || value > 0xFFFF) {
    error = "pointer \"" + whole + "\": the address must be 1 to 4 hexadecimal digits";
    return std::nullopt;
  }
  aim.target = static_cast<uint16_t>(value);
  return aim;
}

std::string DescribePointerAim(const PointerAim& aim) {
  std::string name = "?";
  for (const PointerName& p : kPointerNames) {
    if (p.word == aim.word) name = p.name;
  }
  char target[8];
  std::snprintf(target, sizeof target, "%04X", aim.target);
  return "pointer " + name + " aimed at " + target;
}

void AimPointer(MemoryImage& m, const PointerAim& aim) {
  const uint16_t at = PointerWordAddress(m, aim.word);
  WriteWord(m, at, aim.target);
  // The test goes by address, not by name: aux and second always lie in this block, and the
  // control block's words can too once the control pointer aims there. The checksum is computed
  // after the write so that it covers the new target.
  if (at >= kBandLimitAddress && at < kBandLimitAddress + kBandLimitLength) {
    m[kBandLimitAddress + kBandLimitLength] = BlockChecksumAt(m, kBandLimitAddress, kBandLimitLength);
  }
}
