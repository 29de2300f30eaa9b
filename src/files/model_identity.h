// Which radio model this build serves, fixed once at start from the build
// constants.
#pragma once

#include <cstdint>

#include "base/text.h"

struct ModelIdentityRecord {
  Text<50> Title;
  Text<15> DatabaseFileName;
  Text<15> ModelShortName;
};

struct ProgramIdentity {
  uint8_t BuildVariant = 0;
  Text<10> BuildDate;
  Text<10> VersionText;
  ModelIdentityRecord ModelIdentity;
  // A radio identity text kept for the menus' own use, BlankText at start;
  // the radio's serial number and software are in the radio readout.
  Text<10> RadioSecondText;
  // Two values the menus keep for themselves; 16 at start.
  uint16_t MenuValue1 = 16, MenuValue2 = 16;
};

extern ProgramIdentity gIdentity;

// The seven-character code with points after its 3rd and 5th characters.
Text<10> FormatVersionText(const char* versionCode);
// Title, database file and short name for a BuildVariant; all empty for an
// unknown variant.
ModelIdentityRecord ModelIdentityFor(uint8_t variant);
// Sets everything above from the build constants, and ModelInfo's Name
// (model_info.h), which names the build's data files, to its short name.
void SetBuildIdentity(uint8_t variant, const char* versionCode);
