/*
 * Turns a model list back into the text that ParseModelList reads, models first and then test
 * sets. Values that the parser would default to zero are mostly left out, so the text stays short
 * without losing anything.
 */
#include <cstdio>

#include "files/pc_letters.h"
#include "model_list.h"

namespace {

// 1362 becomes "136.2"; the digit after the point is always written.
std::string Mhz(uint16_t tenths) { return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10); }

std::string Hex(uint8_t b) {
  char out[4];
  std::snprintf(out, sizeof out, "%02X", b);
  return out;
}

}  // namespace

std::string ListModelList(const ModelList& list) {
  std::string out;
  for (const ModelBlock& m : list.models) {
    out += "[model]\n";
    out += "key-a = " + std::to_string(m.keyA) + "\n";
    out += "key-b = " + std::to_string(m.keyB) + "\n";
    out += "key-c = " + std::to_string(m.keyC) + "\n";
    out += "number = \"" + pc_letters::PcToSource(m.number) + "\"\n";
    out += "description = \"" + pc_letters::PcToSource(m.description) + "\"\n";
    out += "band = " + std::to_string(m.band) + "\n";
    for (size_t p = 0; p < 3; ++p) {
      out += "limits-" + std::to_string(p + 1) + " = " + Mhz(m.limits[2 * p]) + " " + Mhz(m.limits[2 * p + 1]) + "\n";
    }
    out += "power = " + std::to_string(m.power) + "\n";
    std::string bits;
    for (int b = 0; b < 16; ++b) {
      // A feature word of 0x8009 gives "0 3 15".
      if ((m.features >> b) & 1) bits += (bits.empty() ? "" : " ") + std::to_string(b);
    }
    out += "features = " + (bits.empty() ? std::string("none") : bits) + "\n";
    if (m.byte20 != 0) out += "byte-20 = " + std::to_string(m.byte20) + "\n";
    // Trailing zero bytes can go because the parser starts from an all-zero record; zeros between
    // other bytes stay to hold their places.
    size_t used = m.record.size();
    while (used > 0 && m.record[used - 1] == 0) --used;
    if (used > 0) {
      out += "record =";
      for (size_t i = 0; i < used; ++i) out += " " + Hex(m.record[i]);
      out += "\n";
    }
    out += "\n";
  }
  for (size_t t = 0; t < list.sets.size(); ++t) {
    const auto& w = list.sets[t].words;
    // Only empty pairs at the end are dropped. One in the middle is written as "0.0 0.0", or the
    // later pairs would move up.
    size_t pairs = 8;
    while (pairs > 0 && w[2 * pairs - 2] == 0 && w[2 * pairs - 1] == 0) --pairs;
    if (pairs == 0) continue;
    out += "[test-set " + std::to_string(t) + "]\n";
    for (size_t p = 0; p < pairs; ++p) out += "pair = " + Mhz(w[2 * p]) + " " + Mhz(w[2 * p + 1]) + "\n";
    out += "\n";
  }
  return out;
}
