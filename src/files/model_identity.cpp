#include "files/model_identity.h"

#include <cstring>

ProgramIdentity gIdentity;

Text<10> FormatVersionText(const char* versionCode) {
  std::string pattern = "   .  .  ";
  size_t from = 0;
  const size_t codeLength = std::strlen(versionCode);
  for (char& c : pattern) {
    if (c == '.') continue;
    if (from < codeLength) c = versionCode[from++];
  }
  return Text<10>(pattern);
}

ModelIdentityRecord ModelIdentityFor(uint8_t variant) {
  switch (variant) {
    case 1: return {"Field Radio Division East VX27", "VX27.DBF", "VX27"};
    case 0: return {"Field Radio Division East VX29", "VX29.DBF", "VX29"};
    default: return {};
  }
}

void SetBuildIdentity(uint8_t variant, const char* versionCode) {
  gIdentity = ProgramIdentity{};
  gIdentity.BuildVariant = variant;
  gIdentity.BuildDate = "22-SEP-95";
  gIdentity.VersionText = FormatVersionText(versionCode);
  gIdentity.ModelIdentity = ModelIdentityFor(variant);
  gIdentity.RadioSecondText = Text<10>::Blank();
}
