// A model definition file in the terms a shop keeps it in: the models and the
// sixteen test-frequency sets, read from the readable source, checked, built
// into the binary file, and read back from one.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct ModelBlock {
  int line = 0;  // where the block starts in its source, for messages
  uint8_t keyA = 0, keyB = 0, keyC = 0;
  std::string number;       // PC codes, at most 14, no trailing blanks
  std::string description;  // PC codes, at most 14, no trailing blanks
  uint8_t band = 0;
  std::array<uint16_t, 6> limits{};  // 0.1 MHz: lower 1, upper 1, lower 2, ...
  uint8_t power = 0;
  uint8_t byte20 = 0;
  uint16_t features = 0;
  std::array<uint8_t, 16> record{};  // section 0, for the menus
  bool operator==(const ModelBlock& o) const;  // all but line
};

struct TestSet {
  int line = 0;  // 0: not given
  std::array<uint16_t, 16> words{};  // 0.1 MHz: first, second of pair 1, ...
};

struct ModelList {
  std::vector<ModelBlock> models;
  std::array<TestSet, 16> sets{};
};

// Messages carry the source name and line: "VX27.mds:12: ...".
struct Diagnostics {
  std::string source;
  std::vector<std::string> errors;
  void Error(int line, const std::string& message);
};

// Reads the source text; errors for anything it cannot take.
ModelList ParseModelList(const std::string& text, Diagnostics& diag);
// The checks across blocks: duplicate keys, records that two models with the
// same key A give differently, more descriptions or limits than a record
// number reaches, and test sets the models' radios select that are missing or
// outside the models' limits.
void CheckModelList(const ModelList& list, Diagnostics& diag);
// The binary file of a checked list.
std::vector<uint8_t> BuildModelFile(const ModelList& list);
// Reads a binary file back, with the program's own rules; errors when the
// program could not use it.
ModelList ReadModelFile(const std::vector<uint8_t>& bytes, Diagnostics& diag);
// The source text of a list; parsing it gives the list back.
std::string ListModelList(const ModelList& list);
