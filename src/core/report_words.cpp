#include "core/report_words.h"

#include <regex>

#include "alignment/alignment_words.h"
#include "files/texts.h"
#include "record/record_store.h"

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
  return ScreenWords(english);
}
