// What the model definition file tells about the identified radio, and the
// build's own model name, which names the configuration, model definition and
// help files.
#pragma once

#include <array>
#include <cstdint>

#include "base/text.h"

struct FrequencyPair {
  double lower = 0.0, upper = 0.0;  // MHz
};

struct ModelInfoRecord {
  Text<8> Name;  // the build's ModelShortName
  uint8_t PanelNumber = 0;
  uint8_t BandCode = 0;
  std::array<FrequencyPair, 3> FrequencyLimits{};
  uint16_t RatedPower = 0;
  int16_t ModelByte20 = -1;
  int32_t FrequencyStep1 = 5000, FrequencyStep2 = 6250;
  uint16_t Flag4Value = 4096;
  std::array<uint8_t, 16> Feature{};  // bits 11 and 12 stay 0
  uint8_t ModelCode25or26 = 0;
  // Band flags, by BandCode.
  uint8_t HighBand = 0, Uhf = 0, UhfSub5 = 0, UhfSub6 = 0, Band800 = 0, LowBand = 0, HighBand15 = 0,
          HighBand16 = 0, Uhf17 = 0;
  std::array<double, 8> TestFrequencies1{}, TestFrequencies2{};  // MHz
  std::array<uint8_t, 16> ModelRecord{};                         // section 0, for the menus
  std::array<uint8_t, 512> TestFrequencyTable{};                 // 16 sets of 32 bytes
};

struct ModelState {
  ModelInfoRecord ModelInfo;
  Text<17> ModelNumberText = Text<17>::Blank();
  Text<20> ModelDescription = Text<20>::Blank();
};

extern ModelState gModel;
// Clears everything but ModelInfo's Name.
void ResetModelState();
// The name whose files (configuration, model definitions, help) are read: a
// tool that looks through every build's files sets each in turn.
void SetModelName(std::string_view name);
// The identified radio's model number as the screens show it.
void SetModelNumberText(const Text<17>& text);
