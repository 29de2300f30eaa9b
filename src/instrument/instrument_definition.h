// What a family of test sets is told, as data: one entry per family in a
// readable file (INSTRUMENTS.TOML beside the model definitions), matched to
// the test set by its *IDN? answer. A new test set is a new entry.
//
// A setting's text may hold {hz}, {dbm} or {volts}, replaced by the number
// (whole hertz; dBm and volts to two decimals). Answers are read in SI
// units: W (or dBm where power_unit = "dBm"), Hz, V.
#pragma once

#include <string>
#include <vector>

#include "instrument/toml_problem.h"

struct InstrumentDefinition {
  std::string name;
  // Patterns for the *IDN? answer: case does not matter, '*' stands for
  // any run of characters.
  std::vector<std::string> identity;
  std::string receiverFrequency;   // setting, {hz}
  std::string rfPower;             // query
  bool powerInDbm = false;
  std::string frequencyError;      // query, Hz
  std::string fmDeviation;         // query, Hz
  std::vector<std::string> deviationFilter;  // settings made before a deviation is read
  std::string generatorFrequency;  // setting, {hz}
  std::string generatorLevel;      // setting, {dbm}
  std::string generatorOn, generatorOff;
  std::string supplyVoltage;       // setting, {volts}; empty without a programmable supply
  std::string supplyVoltageQuery;  // query, V: the supply's setting as found; may be empty
  std::string errorQuery = "SYST:ERR?";
};

// The entries of the file at path, in their order. False with why (the
// file, the line and what is wrong) when it cannot be read or an entry lacks
// a command a measurement needs.
bool LoadInstrumentDefinitions(const std::string& path, std::vector<InstrumentDefinition>& into, TomlProblem& why);
// The first entry whose pattern matches idn, or nullptr.
const InstrumentDefinition* MatchInstrument(const std::vector<InstrumentDefinition>& definitions,
                                            const std::string& idn);
// The instrument definition file's name, found the way the model
// definitions are found.
std::string InstrumentDefinitionsPath();
