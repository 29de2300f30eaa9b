#include "core/report_words.h"

#include <regex>

#include "alignment/alignment_words.h"
#include "files/texts.h"
#include "record/record_store.h"

namespace {

// The outcomes the engine writes that the screens do not show in words of
// their own; empty when english is none of them.
std::string RecordOnlyWords(const std::string& english) {
  static const std::regex kReadingStored("reading plus one stored, generator at (-?[0-9.]+) dBm");
  std::smatch m;
  if (english == "no programmable supply, the radio's warning not checked") {
    return std::string(Say(TextId::sheet_outcome_no_supply));
  }
  if (std::regex_match(english, m, kReadingStored)) {
    return SayWith(TextId::sheet_outcome_reading_stored, {{"dbm", m[1].str()}});
  }
  return "";
}

// An outcome of parts ("...; ...") has the words of each, as the screens
// split it: where they take it whole, so do these.
std::string OutcomeWords(const std::string& english) {
  if (const std::string words = RecordOnlyWords(english); !words.empty()) return words;
  const size_t apart = english.rfind("; ");
  const std::string screen = ScreenWords(english);
  if (apart == std::string::npos) return screen;
  const std::string first = english.substr(0, apart), last = english.substr(apart + 2);
  if (screen != ScreenWords(first) + " " + ScreenWords(last)) return screen;
  return OutcomeWords(first) + " " + OutcomeWords(last);
}

}  // namespace

std::string ReportWords(const std::string& english) {
  if (LanguageInUse() == kEnglishLanguage) return english;
  // A bench test's line is named "bench test <measurement> <MHz> MHz", with
  // " at <dBm> dBm" where the line sets a level.
  static const std::regex kBenchLine("(.+) (-?[0-9.]+) MHz(?: at (-?[0-9.]+) dBm)?");
  std::smatch m;
  const std::string rest = english.substr(std::min(english.size(), kBenchTestRowPrefix.size()));
  if (english.starts_with(kBenchTestRowPrefix) && std::regex_match(rest, m, kBenchLine)) {
    return SayWith(m[3].matched ? TextId::sheet_bench_name_at : TextId::sheet_bench_name,
                   {{"measurement", ScreenWords(m[1].str())}, {"mhz", m[2].str()}, {"dbm", m[3].str()}});
  }
  return OutcomeWords(english);
}
