#include "link_reports.h"

#include <cstdio>

#include "base/builds.h"
#include "base/hex_text.h"
#include "files/data_file_location.h"
#include "files/model_definitions.h"
#include "files/model_info.h"

namespace {

bool Printable(uint8_t c) { return c >= 0x20 && c < 0x7F; }

uint8_t Sum(std::span<const uint8_t> bytes) {
  unsigned s = 0;
  for (uint8_t b : bytes) s += b;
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

std::string PrintableText(std::string_view text) {
  std::string s;
  for (char c : text) s += Printable(static_cast<uint8_t>(c)) ? c : '?';
  return s;
}

const char* BusStatusName(BusStatus status) {
  static constexpr const char* kNames[] = {"BusOk",          "BusParityError", "BusNoReply", "BusCharTimeout",
                                           "BusBadChecksum", "BusNoEcho",      "BusCollision", "BusBusy",
                                           "BusNak",         "BusNoProgram"};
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
        out += "   ";
      }
    }
    out += "  |" + text + "|\n";
  }
  return out;
}

std::string DescribeIdentity(std::span<const uint8_t> id) {
  std::string serial;
  for (size_t i = 0; i < 10; ++i) serial += static_cast<char>(id[i]);
  std::string out;
  out += "Serial number   ";
  out += serial.find_first_not_of(' ') == std::string::npos ? "(blank)" : PrintableText(serial);
  out += "\nModel code      " + Hex2(id[11]) + " " + Hex2(id[12]);
  if (id[11] == 0xFF) out += " (none)";
  const unsigned version = id[13] >> 4;
  out += "\nVersion byte    " + Hex2(id[13]) + " (radio software " + std::to_string(version) +
         (version >= 1 && version <= 3 ? ", supported" : ", not supported") + ")";
  out += "\nModel variant   " + Hex2(id[14]);
  const uint8_t sum = Sum(id.first(43));
  out += "\nChecksum        " + Hex2(id[42]) + " at B62A, " +
         (sum == 0 ? std::string("good") : "BAD (block and checksum add up to " + Hex2(sum) + ", not 00)") + "\n";
  return out;
}

std::string DescribeModel(std::span<const uint8_t> id) {
  if (id[11] == 0xFF) return "";
  std::string searched;
  for (const BuildRow& build : AllBuilds()) {
    SetModelName(build.model);
    const std::string file = LocateDataFile(ModelDefinitionFileName());
    const bool found = id[13] >= 0x30 ? ApplyModelDefinition(id[11], id[12], id[14]) : ApplyModelDefinition(id[11], id[12]);
    if (found) {
      return "Model           " + Trimmed(PrintableText(gModel.ModelNumberText.view())) + ", " +
             Trimmed(PrintableText(gModel.ModelDescription.view())) + " (" + PrintableText(file) + ")\n";
    }
    searched += (searched.empty() ? "" : ", ") + PrintableText(file);
  }
  return "Model           not in " + searched + "\n";
}

bool ChecksumGood(const DumpedBlock& block) { return !block.bytes.empty() && Sum(block.bytes) == 0; }

std::string DumpText(const std::string& device, const std::string& when, const std::vector<DumpedBlock>& blocks) {
  std::string out = "vxlink dump of the radio on " + PrintableText(device) + ", " + when + "\n";
  for (const DumpedBlock& b : blocks) {
    const size_t n = b.bytes.size() - 1;
    const uint16_t checksumAt = static_cast<uint16_t>(b.address + n);
    out += "\n" + b.name + ": " + Hex4(b.address) + ".." + Hex4(static_cast<unsigned>(checksumAt - 1)) + " (" +
           std::to_string(n) + " bytes), checksum " + Hex2(b.bytes.back()) + " at " + Hex4(checksumAt) + ", " +
           (ChecksumGood(b) ? "good" : "BAD") + "\n";
    out += HexDump(b.address, b.bytes);
  }
  return out;
}
