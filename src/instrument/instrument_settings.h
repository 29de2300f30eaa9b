// The bench's test set as PC CONFIG sets it: its address and its
// calibration due date, kept in a small file of their own beside the
// configuration (<MODEL>.INS, TOML) so that the 211-byte configuration file
// stays exactly as the old tool reads and writes it.
#pragma once

#include <string>

#include "instrument/toml_problem.h"

struct InstrumentSettings {
  std::string address;         // "" when no test set is set up
  std::string calibrationDue;  // "YYYY-MM-DD", or ""
};

extern InstrumentSettings gInstrumentSettings;
void ResetInstrumentSettings();

// The settings file's name: the configuration file's with .INS for .CFG.
std::string InstrumentSettingsFileName();
// Reads the file into gInstrumentSettings; a missing file leaves them
// empty. False with why when the file exists but cannot be used (its
// settings are then empty too).
bool LoadInstrumentSettings(TomlProblem& why);
// Writes gInstrumentSettings through a new file that replaces the old in
// one step; false when it could not be written.
bool SaveInstrumentSettings();
// True for "YYYY-MM-DD" with a real month and day.
bool ValidDateText(const std::string& text);
