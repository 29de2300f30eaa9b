/*
 * Looks up texts by language and id and fills their named slots. Say follows gConfig at each call,
 * so a changed language shows from the next text on.
 */
#include "files/texts.h"

#include "files/configuration.h"
#include "files/pc_letters.h"

int LanguageInUse() { return gConfig.Language >= 1 && gConfig.Language <= kLanguageCount ? gConfig.Language : 1; }

std::string_view SayIn(int language, TextId id) {
  // Languages count from 1 and tables from 0: language 2 reads table 1.
  const size_t table = language >= 1 && language <= kLanguageCount ? language - 1 : 0;
  return kTexts[table][static_cast<size_t>(id)];
}

std::string_view Say(TextId id) { return SayIn(LanguageInUse(), id); }

std::string FillIn(std::string_view text, std::initializer_list<TextSlot> slots) {
  return FillIn(text, std::span<const TextSlot>(slots.begin(), slots.size()));
}

std::string FillIn(std::string_view text, std::span<const TextSlot> slots) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    // A brace that is never closed, or whose name matches no slot, is copied as plain text one
    // character at a time.
    const size_t close = text[i] == '{' ? text.find('}', i) : std::string_view::npos;
    const TextSlot* slot = nullptr;
    if (close != std::string_view::npos) {
      for (const TextSlot& s : slots) {
        // The search runs on after a match, so of two slots with one name the later wins.
        if (s.name == text.substr(i + 1, close - i - 1)) slot = &s;
      }
    }
    if (slot == nullptr) {
      out += text[i++];
    } else {
      out += slot->value;
      i = close + 1;
    }
  }
  return out;
}

std::string SayWith(TextId id, std::initializer_list<TextSlot> slots) { return FillIn(Say(id), slots); }

std::string SayUtf8(TextId id, std::initializer_list<TextSlot> slots) {
  // Converted before filling in: the values are not PC codes, and PcToUtf8 would garble their
  // non-ASCII letters.
  return FillIn(pc_letters::PcToUtf8(Say(id)), slots);
}
