#include "files/texts.h"

#include "files/configuration.h"

std::string_view SayIn(int language, TextId id) {
  const size_t table = language >= 1 && static_cast<size_t>(language) <= kTextLanguageCount ? language - 1 : 0;
  return kTexts[table][static_cast<size_t>(id)];
}

std::string_view Say(TextId id) { return SayIn(gConfig.Language, id); }
