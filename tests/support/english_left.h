// The English words of a sentence that its translation still holds: the
// check that a language says a reason in its own words, data aside.
#pragma once

#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace english_left {

// The words of text, its punctuation taken off; a word with a digit, '_',
// ':', '[', '/' or '.' inside, or in capitals, is data (a key, a form, a
// file, a number, a command), not a word of the language.
inline std::set<std::string> Words(const std::string& text) {
  std::set<std::string> words;
  std::istringstream in(text);
  std::string w;
  while (in >> w) {
    while (!w.empty() && std::string(",.;\"()'?").find(w.back()) != std::string::npos) w.pop_back();
    while (!w.empty() && std::string(",.;\"()'").find(w.front()) != std::string::npos) w.erase(0, 1);
    bool data = w.empty(), lower = false;
    for (const char c : w) {
      if (std::isdigit(static_cast<unsigned char>(c)) || std::string("_:[/.").find(c) != std::string::npos) data = true;
      if (std::islower(static_cast<unsigned char>(c))) lower = true;
    }
    if (data || !lower) continue;
    for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // "set's" is the word "set".
    if (const size_t apostrophe = w.find('\''); apostrophe != std::string::npos && w.substr(apostrophe) == "'s") {
      w.resize(apostrophe);
    }
    words.insert(w);
  }
  return words;
}

// The words of english that translated still holds, but for those the
// language shares with English (sameInBoth) and those of the data shown as
// they are (a key, the test set's answer).
inline std::vector<std::string> Left(const std::string& english, const std::string& translated,
                                     const std::set<std::string>& sameInBoth, const std::vector<std::string>& data = {}) {
  const std::set<std::string> theirs = Words(translated);
  std::set<std::string> asTheyAre = sameInBoth;
  for (const std::string& d : data) {
    for (const std::string& w : Words(d)) asTheyAre.insert(w);
  }
  std::vector<std::string> left;
  for (const std::string& w : Words(english)) {
    if (theirs.count(w) && !asTheyAre.count(w)) left.push_back(w);
  }
  return left;
}

// The words of utf8 (three letters or more) that a text of the English
// tables has and no text of the language's does, in order: English left in
// a line that should be all in the language. Words the language shares with
// English ("radio", "test") and the names its texts keep (commands, options,
// units) count as the language's; kept names the data shown as it is.
std::vector<std::string> NotInTables(std::string_view utf8, int language, const std::vector<std::string>& kept = {});

}  // namespace english_left
