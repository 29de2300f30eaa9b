/*
 * Builds the texts vxlink shows for frames, memory blocks and the radio's identity. Bytes from the
 * radio are filtered to printable ASCII before they join a line, and the block checks all rest on
 * one byte sum that must come to 0. DescribeModel differs from the rest in changing shared state:
 * it sets the model name and loads a definition into gModel while it searches.
 */
#include "link_reports.h"

#include <cstdio>

#include "base/builds.h"
#include "base/hex_text.h"
#include "files/data_file_location.h"
#include "files/model_definitions.h"
#include "files/model_info.h"
#include "files/texts.h"

namespace {

// Excludes DEL and all bytes from 0x80 up as well as the control characters.
bool Printable(uint8_t c) { return c >= 0x20 && c < 0x7F; }

uint8_t Sum(std::span<const uint8_t> bytes) {
  unsigned s = 0;
  for (uint8_t b : bytes) s += b;
  // Only the low byte of the total is kept: 0xF0 + 0x20 = 0x110 gives 0x10.
  return static_cast<uint8_t>(s);
}

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

std::string PrintableFrame(std::span<const uint8_t> chars) {
  std::string s;
  for (uint8_t c : chars) s += Printable(c) ? std::string(1, static_cast<char>(c)) : "<" + Hex2(c) + ">";
  return s;
}

size_t LettersUtf8(const std::string& text) {
  size_t letters = 0;
  // Bytes of the form 10xxxxxx continue a letter and are not counted, so C3 A9 is one letter.
  for (const char c : text) letters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return letters;
}

std::string PaddedUtf8(const std::string& text, size_t width) {
  const size_t letters = LettersUtf8(text);
  // A text already at or over the width is returned uncut; the test also keeps the unsigned
  // subtraction from wrapping.
  return text + std::string(letters < width ? width - letters : 0, ' ');
}

std::string PrintableText(std::string_view text) {
  std::string s;
  for (char c : text) s += Printable(static_cast<uint8_t>(c)) ? c : '?';
  return s;
}

const char* BusStatusName(BusStatus status) {
  static constexpr const char* kNames[] = {"BusOk",          "BusParityError", "BusNoReply", "BusCharTimeout",
                                           "BusBadChecksum", "BusNoEcho",      "BusCollision", "BusBusy",
                                           "BusNak",         "BusNoProgram"};
  // The table is indexed by the status number, so its order must follow BusStatus. A number past
  // its end gives "Bus?".
  return status < std::size(kNames) ? kNames[status] : "Bus?";
}

std::string HexDump(uint16_t address, std::span<const uint8_t> bytes) {
  std::string out;
  for (size_t row = 0; row < bytes.size(); row += 16) {
    out += Hex4(static_cast<unsigned>(address + row)) + " ";
    std::string text;
    for (size_t i = 0; i < 16; ++i) {
      if (i == 8) out += " ";
      if (row + i < bytes.size()) {
        const uint8_t b = bytes[row + i];
        out += " " + Hex2(b);
        text += Printable(b) ? static_cast<char>(b) : '.';
      } else {
        // Missing bytes of a short last row take three blanks each, as wide as a printed byte, so
        // that the text column stays in line.
        out += "   ";
      }
    }
    out += "  |" + text + "|\n";
  }
  return out;
}

// A field's label, in the column the values start after.
std::string Label(TextId label) { return PaddedUtf8(SayUtf8(label) + " ", 16); }

// Needs at least 43 bytes, as the indexes run up to 42 without a check.
std::string DescribeIdentity(std::span<const uint8_t> id) {
  std::string serial;
  for (size_t i = 0; i < 10; ++i) serial += static_cast<char>(id[i]);
  std::string out;
  out += Label(TextId::vxlink_id_serial);
  out += serial.find_first_not_of(' ') == std::string::npos ? SayUtf8(TextId::vxlink_id_blank) : PrintableText(serial);
  out += "\n" + Label(TextId::vxlink_id_model_code) + Hex2(id[11]) + " " + Hex2(id[12]);
  if (id[11] == 0xFF) out += " " + SayUtf8(TextId::vxlink_id_none);
  // The version is the high half of the byte: 0x35 is version 3, the highest one supported.
  const unsigned version = id[13] >> 4;
  out += "\n" + Label(TextId::vxlink_id_version) + Hex2(id[13]) + " " +
         SayUtf8(version >= 1 && version <= 3 ? TextId::vxlink_id_supported : TextId::vxlink_id_not_supported,
                 {{"version", std::to_string(version)}});
  out += "\n" + Label(TextId::vxlink_id_variant) + Hex2(id[14]);
  // The sum takes in the checksum byte itself: 42 bytes adding up to 0x5A need 0xA6, since 0x5A +
  // 0xA6 = 0x100.
  const uint8_t sum = Sum(id.first(43));
  out += "\n" + Label(TextId::vxlink_id_checksum) + Hex2(id[42]) + " " +
         (sum == 0 ? SayUtf8(TextId::vxlink_id_checksum_good) : SayUtf8(TextId::vxlink_id_checksum_bad, {{"sum", Hex2(sum)}})) +
         "\n";
  return out;
}

std::string DescribeModel(std::span<const uint8_t> id) {
  // With no model code there is nothing to look up, and DescribeIdentity has already told so.
  if (id[11] == 0xFF) return "";
  std::string searched;
  for (const BuildRow& build : AllBuilds()) {
    // Set before the next two calls, which are not told the build themselves. The builds are tried
    // in order and the first definition found ends the search, leaving gModel filled with it.
    SetModelName(build.model);
    const std::string file = LocateDataFile(ModelDefinitionFileName());
    // From version 3 on, the variant byte also takes part in the lookup.
    const bool found = id[13] >= 0x30 ? ApplyModelDefinition(id[11], id[12], id[14]) : ApplyModelDefinition(id[11], id[12]);
    if (found) {
      return Label(TextId::vxlink_id_model) + Trimmed(PrintableText(gModel.ModelNumberText.view())) + ", " +
             Trimmed(PrintableText(gModel.ModelDescription.view())) + " (" + PrintableText(file) + ")\n";
    }
    searched += (searched.empty() ? "" : ", ") + PrintableText(file);
  }
  return Label(TextId::vxlink_id_model) + SayUtf8(TextId::vxlink_id_model_not_in, {{"files", searched}}) + "\n";
}

// An empty block would also sum to 0, so it is ruled out first.
bool ChecksumGood(const DumpedBlock& block) { return !block.bytes.empty() && Sum(block.bytes) == 0; }

std::string DumpText(const std::string& device, const std::string& when, const std::vector<DumpedBlock>& blocks) {
  std::string out = "vxlink dump of the radio on " + PrintableText(device) + ", " + when + "\n";
  for (const DumpedBlock& b : blocks) {
    // Each block must hold at least its checksum byte. For 43 bytes at 0200, n is 42: the heading
    // says 0200..0229 with the checksum at 022A, and the dump below includes that last byte.
    const size_t n = b.bytes.size() - 1;
    const uint16_t checksumAt = static_cast<uint16_t>(b.address + n);
    out += "\n" + b.name + ": " + Hex4(b.address) + ".." + Hex4(static_cast<unsigned>(checksumAt - 1)) + " (" +
           std::to_string(n) + " bytes), checksum " + Hex2(b.bytes.back()) + " at " + Hex4(checksumAt) + ", " +
           (ChecksumGood(b) ? "good" : "BAD") + "\n";
    out += HexDump(b.address, b.bytes);
  }
  return out;
}
