// Turning a found model entry into what the screens, printing and menus use.
#include <algorithm>

#include "files/little_endian.h"
#include "files/model_definition_format.h"
#include "files/model_definitions.h"
#include "files/model_info.h"

namespace {

// Runs before each lookup because the later steps only switch flags on or replace defaults in some
// cases; without it, values of the previous radio would survive. Limits, band code, rated power
// and description are left alone.
void ClearModelResults() {
  ModelInfoRecord& m = gModel.ModelInfo;
  gModel.ModelNumberText = Text<17>();
  m.Flag4Value = 4096;
  m.ModelByte20 = -1;
  m.FrequencyStep1 = 5000;
  m.FrequencyStep2 = 6250;
  m.Feature.fill(0);
  m.ModelCode25or26 = 0;
  m.HighBand = m.Uhf = m.UhfSub5 = m.UhfSub6 = m.Band800 = m.LowBand = m.HighBand15 = m.HighBand16 = m.Uhf17 = 0;
}

// Two entries stand for whole families whose limits come from the band, not
// from their limits record (0.1 MHz).
void ApplyDefaultLimits(uint8_t keyA, LimitsRecord& limits) {
  // A row applies only when key and band code both match. Key 35 with band 4 gives 403.0 to 423.0
  // MHz in all three pairs; key 35 with band 9 keeps the limits from the file.
  struct Row { uint8_t keyA, band; uint16_t lower, upper; };
  static constexpr Row kDefaults[] = {
      {35, 2, 1360, 1560}, {35, 3, 1500, 1700}, {35, 4, 4030, 4230}, {35, 5, 4500, 4700}, {36, 4, 3000, 5000},
  };
  for (const Row& r : kDefaults) {
    if (r.keyA != keyA || r.band != limits.BandCode) continue;
    for (size_t pair = 0; pair < 3; ++pair) {
      limits.Words[2 * pair] = r.lower;
      limits.Words[2 * pair + 1] = r.upper;
    }
  }
}

void SetBandFlags(uint8_t band) {
  ModelInfoRecord& m = gModel.ModelInfo;
  switch (band) {
    case 2: case 3: case 19: m.HighBand = 1; break;
    case 4: case 7: case 8: case 20: m.Uhf = 1; break;
    // Codes 5 and 6 set the general UHF flag as well as their own, while codes 10 and 18 set none.
    case 5: m.Uhf = m.UhfSub5 = 1; break;
    case 6: m.Uhf = m.UhfSub6 = 1; break;
    case 9: m.Band800 = 1; break;
    case 11: case 12: case 13: case 14: m.LowBand = 1; break;
    case 15: m.HighBand15 = 1; break;
    case 16: m.HighBand16 = 1; break;
    case 17: m.Uhf17 = 1; break;
    default: break;
  }
}

void SetFeatureFlags(uint16_t featureWord) {
  ModelInfoRecord& m = gModel.ModelInfo;
  // Bits 4, 11 and 12 are left out; bit 4 acts through Flag4Value below, where a set bit replaces
  // the default 4096 by 0.
  for (int b : {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 13, 14, 15}) m.Feature[b] = static_cast<uint8_t>((featureWord >> b) & 1);
  if ((featureWord & 0x0010) != 0) m.Flag4Value = 0;
}

bool Apply(ModelLookup lookup) {
  if (lookup != ModelLookup::Found) return false;
  const ModelEntry& e = gModelDefinitions.FoundEntry;
  ModelInfoRecord& m = gModel.ModelInfo;
  gModel.ModelNumberText = e.ModelNumber;
  gModel.ModelDescription = gModelDefinitions.FoundDescription;

  uint8_t raw[kLimitsRecordSize];
  // The defaults are applied to a decoded copy, so FoundLimits keeps the bytes as read.
  std::copy(gModelDefinitions.FoundLimits.begin(), gModelDefinitions.FoundLimits.end(), raw);
  LimitsRecord limits = DecodeLimitsRecord(raw);
  ApplyDefaultLimits(e.KeyA, limits);
  m.BandCode = limits.BandCode;
  for (size_t pair = 0; pair < 3; ++pair) {
    // The words count tenths of a MHz: 1360 becomes 136.0.
    m.FrequencyLimits[pair].lower = limits.Words[2 * pair] / 10.0;
    m.FrequencyLimits[pair].upper = limits.Words[2 * pair + 1] / 10.0;
  }

  m.RatedPower = e.RatedPower;
  m.ModelByte20 = e.ModelByte20;
  if (m.BandCode == 9 || m.BandCode == 10) {
    m.FrequencyStep1 = 12500;
    m.FrequencyStep2 = 12500;
  }
  SetFeatureFlags(e.FeatureWord);
  m.ModelCode25or26 = (e.KeyA == 25 || e.KeyA == 26) ? 1 : 0;
  SetBandFlags(m.BandCode);
  return true;
}

}  // namespace

bool ApplyModelDefinition(uint8_t radioByte11, uint8_t radioByte12) {
  ClearModelResults();
  // Byte 12 is the first key and byte 11 the second, the reverse of the parameter order.
  return Apply(LookupModel(radioByte12, radioByte11));
}

bool ApplyModelDefinition(uint8_t radioByte11, uint8_t radioByte12, uint8_t radioByte14) {
  ClearModelResults();
  return Apply(LookupModel(radioByte12, radioByte11, radioByte14));
}

bool SelectTestFrequencySet(int t) {
  ModelInfoRecord& m = gModel.ModelInfo;
  if (t < 0 || t >= kTestFrequencySets) {
    m.TestFrequencies1.fill(0.0);
    m.TestFrequencies2.fill(0.0);
    return false;
  }
  // A set is 32 bytes: eight groups of one word for each list, in turn. For t = 3 and i = 2 the
  // words lie at bytes 104 and 106 of the table.
  const uint8_t* set = m.TestFrequencyTable.data() + 32 * t;
  for (size_t i = 0; i < 8; ++i) {
    m.TestFrequencies1[i] = ReadLe16(set + 4 * i) / 10.0;
    m.TestFrequencies2[i] = ReadLe16(set + 4 * i + 2) / 10.0;
  }
  return true;
}
