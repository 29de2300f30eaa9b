#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "alignment/alignment_words.h"
#include "alignment/auto_alignment.h"
#include "alignment/bench_table_line.h"
#include "files/configuration.h"
#include "files/texts.h"

namespace {

// Every line of the bench test's table, in every language, keeps the
// heading's columns: a word wider than its column would move the ones after
// it (the unit's column is the narrowest).
TEST(BenchTableLine, KeepsTheHeadingsColumnsInEveryLanguage) {
  const BenchTestLine lines[] = {
      {BenchMeasure::Power, "RF power", "W", 435.1, std::nullopt, 4.87, 4.5, 5.5, true, 3},
      {BenchMeasure::FrequencyError, "frequency error", "Hz", 435.1, std::nullopt, -120.5, -870, 870, false, 3},
      {BenchMeasure::Deviation, "FM deviation", "kHz", 435.1, std::nullopt, 2.95, 2.6, 3.2, true, 3},
      {BenchMeasure::SignalStrength, "signal strength", "counts", 435.1, -120.0, 187, 150, 255, true, 0},
  };
  // The measurement ends at column 34 and its unit follows a blank after it,
  // the lower limit ends at 49, the result starts at 62.
  constexpr size_t kMeasuredEnd = 34, kLowerEnd = 49, kResult = 62;
  for (uint16_t language = 1; language <= kLanguageCount; ++language) {
    gConfig.Language = language;
    const std::string heading(Say(TextId::bench_heading));
    ASSERT_EQ(heading.find_first_not_of(' ', kLowerEnd + 1), kResult) << heading;
    for (const BenchTestLine& l : lines) {
      SCOPED_TRACE("language " + std::to_string(language) + ": " + l.name);
      const std::string line = BenchTableLine(l);
      const std::string unit = ScreenWords(l.unit);
      EXPECT_EQ(line.substr(0, 8), "435.100 ");
      EXPECT_NE(line[kMeasuredEnd], ' ') << line;
      EXPECT_EQ(line.substr(kMeasuredEnd + 1, unit.size() + 2), " " + unit + " ") << line;
      EXPECT_NE(line[kLowerEnd], ' ') << line;
      EXPECT_EQ(line[kLowerEnd + 1], ' ') << line;
      EXPECT_EQ(line.substr(kResult), std::string(Say(l.passed ? TextId::bench_line_pass : TextId::bench_line_fail)))
          << line;
    }
  }
  gConfig = ConfigRecord{};
}

std::set<std::string> HeadingWords(uint16_t language) {
  gConfig.Language = language;
  std::istringstream in{std::string(Say(TextId::bench_heading))};
  std::set<std::string> words;
  for (std::string w; in >> w;) words.insert(w);
  return words;
}

// A heading translated but for one column would leave a technician one
// English word to guess at; only the unit is the same in every language.
TEST(BenchTableLine, HeadingHoldsNoEnglishWordButTheUnit) {
  const std::set<std::string> english = HeadingWords(kEnglishLanguage);
  for (uint16_t language = kEnglishLanguage + 1; language <= kLanguageCount; ++language) {
    for (const std::string& w : HeadingWords(language)) {
      if (w != "MHz") {
        EXPECT_EQ(english.count(w), 0u) << "language " << language << ": " << w;
      }
    }
  }
  gConfig = ConfigRecord{};
}

}  // namespace
