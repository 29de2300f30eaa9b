// What vxlink prints: frames and texts made safe for a terminal, hex dumps,
// the identity block decoded, and the dump file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "radiolink/bus_status.h"

// Printable characters as they are, anything else as <XX>.
std::string PrintableFrame(std::span<const uint8_t> chars);
// Printable characters as they are, anything else as '?'.
std::string PrintableText(std::string_view text);
// The letters of a UTF-8 text, as a terminal's columns count them.
size_t LettersUtf8(const std::string& text);
// A UTF-8 text with blanks after it to width letters, as far as it is shorter.
std::string PaddedUtf8(const std::string& text, size_t width);
const char* BusStatusName(BusStatus status);

// Lines of "ADDR  16 hex bytes  |text|".
std::string HexDump(uint16_t address, std::span<const uint8_t> bytes);

// The identity block (42 bytes and its checksum byte), one field a line.
std::string DescribeIdentity(std::span<const uint8_t> identityAndChecksum);
// The line naming the radio's model from the model definition files of the
// builds (as the program looks it up), with the file it was found in, or the
// files searched.
std::string DescribeModel(std::span<const uint8_t> identityAndChecksum);

// One block with its checksum byte last: its heading and hex dump.
struct DumpedBlock {
  std::string name;
  uint16_t address = 0;
  std::vector<uint8_t> bytes;  // the block, then its checksum byte
};
// True when the block and its checksum add up to 0.
bool ChecksumGood(const DumpedBlock& block);
std::string DumpText(const std::string& device, const std::string& when, const std::vector<DumpedBlock>& blocks);
