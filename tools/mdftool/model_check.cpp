/*
 * Judges a parsed list as a whole, after ParseModelList has dealt with single lines. One pass over
 * the models compares each with those before it and with the test set its key C selects. Findings
 * go to Diagnostics and the pass goes on, so one run can report several. BuildModelFile relies on
 * the limits kept here.
 */
#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "files/model_definitions.h"
#include "model_list.h"

namespace {

std::string Mhz(uint16_t tenths) { return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10); }

std::string Name(const ModelBlock& m) { return "model \"" + m.number + "\" (line " + std::to_string(m.line) + ")"; }

}  // namespace

void CheckModelList(const ModelList& list, Diagnostics& diag) {
  std::map<std::tuple<uint8_t, uint8_t, uint8_t>, const ModelBlock*> byKeys;
  std::map<uint8_t, const ModelBlock*> byKeyA;
  std::set<std::string> descriptions;
  std::set<std::pair<std::array<uint16_t, 6>, uint8_t>> limits;
  for (const ModelBlock& m : list.models) {
    const auto [it, fresh] = byKeys.emplace(std::make_tuple(m.keyA, m.keyB, m.keyC), &m);
    if (!fresh) diag.Error(m.line, "keys A, B and C are those of " + Name(*it->second) + ": it could never be found");
    const auto [first, freshA] = byKeyA.emplace(m.keyA, &m);
    // The first model with a key A is the one compared with, since BuildModelFile takes the record
    // from that one.
    if (!freshA && first->second->record != m.record) {
      diag.Error(m.line, "its record differs from that of " + Name(*first->second) +
                             ", which has the same key A and so the same record");
    }
    descriptions.insert(m.description);
    limits.insert({m.limits, m.band});
    if (!IsKnownBandCode(m.band)) {
      diag.Error(m.line, "band " + std::to_string(m.band) + " is not a band code the programs know (2 to 20)");
    }

    // Its radios report key C as the number of the test set they use.
    const TestSet& set = list.sets[m.keyC % 16];
    // The modulo only keeps the index in range: key C 17 looks at set 1 but is still refused
    // below.
    const bool hasFrequencies = std::any_of(set.words.begin(), set.words.end(), [](uint16_t w) { return w != 0; });
    if (m.keyC > 15 || !hasFrequencies) {
      diag.Error(m.line, "its radios use test set " + std::to_string(m.keyC) + ", which has no frequencies");
      continue;
    }
    // The three ranges count as one span: 136.0 to 150.0 and 160.0 to 174.0 let 155.0 pass.
    const uint16_t low = std::min({m.limits[0], m.limits[2], m.limits[4]});
    const uint16_t high = std::max({m.limits[1], m.limits[3], m.limits[5]});
    for (uint16_t w : set.words) {
      if (w != 0 && (w < low || w > high)) {
        diag.Error(m.line, "test set " + std::to_string(m.keyC) + " has " + Mhz(w) + " MHz, outside its limits " +
                               Mhz(low) + " to " + Mhz(high) + " MHz");
        // One message per model is enough.
        break;
      }
    }
  }
  if (descriptions.size() > 256) diag.Error(0, "more than 256 different descriptions; a record number is one byte");
  if (limits.size() > 256) diag.Error(0, "more than 256 different limits and bands; a record number is one byte");
}
