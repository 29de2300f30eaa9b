// Why one of the instrument folder's readable files (instrument definitions,
// test plans, the bench's test set settings) is not taken, told the same way
// for each; ui/instrument_words.* gives the words.
#pragma once

#include <string>

enum class TomlFault {
  None,
  NotOpened,             // no such file, or one that cannot be opened for reading
  Syntax,                // not TOML: detail holds the parser's own words
  Unreadable,            // the file could not be read whole
  NotANumber,            // key is not a number from low to high
  NotNumbers,            // key is not a list of numbers from low to high
  NotEntries,            // key is not [[bench_test.rssi]] entries
  EntryWithoutLevel,     // an entry of key has no level_dbm
  NoInstrument,          // no [[instrument]] entry
  InstrumentIncomplete,  // an entry lacks a command a measurement needs, or the generator's off beside its on
  NotADate,              // key is not a date YYYY-MM-DD
  ControlCharacter,      // key's text holds a control character (a command is one line)
};

struct TomlProblem {
  TomlFault fault = TomlFault::None;
  std::string file;  // as it was opened
  int line = 0;      // where the fault is; 0 where none is known
  std::string key;
  double low = 0, high = 0;
  std::string detail;
};

// A problem of fault in file, at line where there is one.
inline TomlProblem ProblemOf(TomlFault fault, const std::string& file, int line = 0) {
  TomlProblem problem;
  problem.fault = fault;
  problem.file = file;
  problem.line = line;
  return problem;
}
