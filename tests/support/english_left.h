// English left in a text that should be in another language: a word of the
// English text tables that the language's own tables never use. Words the
// language shares with English ("radio", "test"), names (commands, options,
// models, units) and data count as the language's when its tables use them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The words of utf8 (three letters or more) that are English and not the
// language's, in order; kept names other words that are the same in every
// language here (a test set's own answer, say).
std::vector<std::string> EnglishLeft(std::string_view utf8, int language, const std::vector<std::string>& kept = {});
