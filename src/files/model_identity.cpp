/*
 * Works out which program of the family is running from its variant number and fills gIdentity
 * with title, file name, version and date. It also sets the model name in gModel, from which the
 * definition file's name is built, so it has to run before a model lookup.
 */
#include "files/model_identity.h"

#include <cstring>

#include "base/builds.h"
#include "files/model_info.h"

ProgramIdentity gIdentity;

Text<10> FormatVersionText(const char* versionCode) {
  std::string pattern = "   .  .  ";
  size_t from = 0;
  const size_t codeLength = std::strlen(versionCode);
  for (char& c : pattern) {
    if (c == '.') continue;
    // Seven places are filled from left to right around the fixed dots: "1234567" gives
    // "123.45.67". A shorter code leaves spaces, and characters after the seventh are ignored.
    if (from < codeLength) c = versionCode[from++];
  }
  return Text<10>(pattern);
}

ModelIdentityRecord ModelIdentityFor(uint8_t variant) {
  const BuildRow* build = BuildWithVariant(variant);
  // An unknown variant yields an empty record, and so an empty model name.
  if (build == nullptr) return {};
  return {Text<50>(build->title), Text<15>(BuildFileName(*build, "DBF")), Text<15>(build->model)};
}

void SetBuildIdentity(uint8_t variant, const char* versionCode) {
  gIdentity = ProgramIdentity{};
  gIdentity.BuildVariant = variant;
  gIdentity.BuildDate = "22-SEP-95";
  gIdentity.VersionText = FormatVersionText(versionCode);
  gIdentity.ModelIdentity = ModelIdentityFor(variant);
  gIdentity.RadioSecondText = Text<10>::Blank();
  gModel.ModelInfo.Name = gIdentity.ModelIdentity.ModelShortName;
}
