// The program's texts in the language the configuration selects. The texts
// live in po/*.po (one file per language, English the source); the build makes
// them into files/text_tables.h, whose TextId names each one and whose
// TextWidth gives its field width, checked against every language at build
// time.
#pragma once

#include <string_view>

#include "files/text_tables.h"

// The text in gConfig.Language (1 English, 2 Spanish, 3 French), as PC
// codes, at most TextWidth(id) characters. A language the program has no
// table for (the configuration file is not range-checked) reads English;
// TextId::none is the empty text.
std::string_view Say(TextId id);
// The text in the table of language number language (1-based as above).
std::string_view SayIn(int language, TextId id);
