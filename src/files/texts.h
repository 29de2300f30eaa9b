// The program's texts in the language the configuration selects. The texts
// live in po/*.po (one file per language, English the source); the build makes
// them into files/text_tables.h, whose TextId names each one and whose
// TextWidth gives its field width, checked against every language at build
// time.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "files/text_tables.h"

// The languages the build has tables for, numbered from 1 in the order of
// the .po files (1 English, 2 Spanish, 3 French, ...): the configuration
// file's language numbers.
inline constexpr int kLanguageCount = static_cast<int>(kTextLanguageCount);
// English, the source of every table: the language of what other programs
// read (JSON, CSV) whatever the configuration says.
inline constexpr int kEnglishLanguage = 1;

// gConfig.Language where the build has its table, else 1: the configuration
// file is not range-checked, and a language it names that this build lacks
// reads English.
int LanguageInUse();
// The text in LanguageInUse(), as PC codes, at most TextWidth(id)
// characters; TextId::none is the empty text.
std::string_view Say(TextId id);
// The text in the table of language number language (as above; one outside
// 1..kLanguageCount reads English).
std::string_view SayIn(int language, TextId id);

// A value for the {name} slot of a text. A translation may put the slots in
// any order; msgfmt --check holds it to the English names.
struct TextSlot {
  std::string_view name;
  std::string value;
};

// The text with each {name} of slots replaced by its value; a slot not
// given stays as it is, and a value is never read for slots itself.
std::string FillIn(std::string_view text, std::initializer_list<TextSlot> slots);
// The same, with slots found at run time.
std::string FillIn(std::string_view text, std::span<const TextSlot> slots);
// Say(id) filled in.
std::string SayWith(TextId id, std::initializer_list<TextSlot> slots);
// The text for a terminal or a file outside the program (the tools' lines):
// Say(id) in UTF-8, then filled in; the values are put in as they are.
std::string SayUtf8(TextId id, std::initializer_list<TextSlot> slots = {});
