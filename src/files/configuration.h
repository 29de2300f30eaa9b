// The computer's own settings: the ConfigRecord in memory and its 211-byte
// file (colours, three path names, the radio's serial port, a setting of the
// setup menu's own, and the language).
#pragma once

#include <cstdint>
#include <string>

#include "base/text.h"

using PathText = Text<64>;

// The ColorScheme part of the record lives in gColors (screen/color_scheme.h).
struct ConfigRecord {
  PathText PathName1, PathName2, PathName3;
  uint16_t RadioPort = 1;  // 2 = COM2, anything else COM1
  uint16_t AuxiliarySetting = 2;
  uint16_t Language = 1;  // 1 American English, 2 Spanish, 3 French
};

extern ConfigRecord gConfig;
// The record as at start (before the defaults), and no file found unusable.
void ResetConfigurationState();

constexpr int kConfigFileSize = 211;

// RadioPort := 1, AuxiliarySetting := 2, each path := 64 blanks; colours and
// language stay as they are.
void SetConfigurationDefaults();
// One setting of the record, as PC CONFIG (or a tool in its place) chooses it.
void SetRadioPort(uint16_t port);
void SetLanguage(uint16_t language);
void SetArchiveFolder(const PathText& folder);
// 0: scheme by the display, then the configuration defaults; 1: scheme by the
// display; 2: configuration defaults only; 3: monochrome; 4: colour; others: nothing.
void ChooseColorScheme(int mode);
// The configuration file's name: ModelInfo's Name + ".CFG".
std::string ConfigurationFileName();
// What a load or a save of the configuration file came to.
enum class ConfigFileResult { Done, Failed };
// Failed when the file cannot be opened or holds less than a whole record;
// the record is then unchanged.
[[nodiscard]] ConfigFileResult LoadConfiguration();
// After LoadConfiguration: true when there was a file but it held no whole
// record (cut short, or unreadable), as against no file at all.
bool ConfigurationFileWasUnusable();
// Failed when the record could not be written whole. A failed save leaves
// the previous file as it was.
[[nodiscard]] ConfigFileResult SaveConfiguration();
// After a failed save: true when the file's place holds a link or anything
// else that is not a file, which is left as it is.
bool ConfigurationPlaceNotAFile();
