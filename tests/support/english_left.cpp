/*
 * Finds English words left in a translated line by looking each one up in the program's own text
 * tables: a word is reported when the English table has it and the language's table does not. The
 * sentence and both tables are split by the same WordsInOrder, so their words compare alike.
 */
#include "english_left.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "files/pc_letters.h"
#include "files/texts.h"

namespace {

bool IsLetter(unsigned char c) { return std::isalpha(c) != 0 || c >= 0x80; }

std::string Lower(std::string word) {
  for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return word;
}

std::vector<std::string> WordsInOrder(std::string_view utf8) {
  std::vector<std::string> words;
  for (size_t i = 0; i < utf8.size();) {
    size_t end = i;
    size_t letters = 0;
    while (end < utf8.size() && IsLetter(static_cast<unsigned char>(utf8[end]))) {
      // Counts characters, not bytes, by leaving out UTF-8 continuation bytes: "été" is five bytes
      // but three letters, just enough to be kept.
      letters += (static_cast<unsigned char>(utf8[end]) & 0xC0) != 0x80;
      ++end;
    }
    if (letters >= 3) words.push_back(Lower(std::string(utf8.substr(i, end - i))));
    // Steps over a byte that starts no word, or the loop would never move on.
    i = end == i ? i + 1 : end;
  }
  return words;
}

std::set<std::string> WordsOfTable(int language) {
  std::set<std::string> words;
  for (size_t id = 1; id < kTextCount; ++id) {
    for (const std::string& w : WordsInOrder(pc_letters::PcToSource(SayIn(language, static_cast<TextId>(id))))) {
      words.insert(w);
    }
  }
  return words;
}

}  // namespace

std::vector<std::string> english_left::NotInTables(std::string_view utf8, int language, const std::vector<std::string>& kept) {
  // The English set is built once, on the first call; the other is built on each call, as the
  // language may change.
  static const std::set<std::string> english = WordsOfTable(1);
  const std::set<std::string> own = WordsOfTable(language);
  std::vector<std::string> left;
  for (const std::string& w : WordsInOrder(utf8)) {
    const bool keep = std::any_of(kept.begin(), kept.end(), [&](const std::string& k) { return Lower(k) == w; });
    if (english.count(w) != 0 && own.count(w) == 0 && !keep) left.push_back(w);
  }
  return left;
}
