#include "files/texts.h"

#include "files/configuration.h"

int LanguageInUse() { return gConfig.Language >= 1 && gConfig.Language <= kLanguageCount ? gConfig.Language : 1; }

std::string_view SayIn(int language, TextId id) {
  const size_t table = language >= 1 && language <= kLanguageCount ? language - 1 : 0;
  return kTexts[table][static_cast<size_t>(id)];
}

std::string_view Say(TextId id) { return SayIn(LanguageInUse(), id); }
