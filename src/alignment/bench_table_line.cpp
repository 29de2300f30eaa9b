#include "alignment/bench_table_line.h"

#include <cstdio>

#include "alignment/alignment_words.h"
#include "files/texts.h"

namespace {

TextId MeasureName(BenchMeasure what) {
  switch (what) {
    case BenchMeasure::Power: return TextId::bench_power;
    case BenchMeasure::FrequencyError: return TextId::bench_frequency_error;
    case BenchMeasure::Deviation: return TextId::bench_deviation;
    default: return TextId::bench_rssi;
  }
}

// The table's text columns under its heading (bench.heading): a text wider
// than its column would move every column after it, so each text that goes
// into one is held to it when the program is built.
constexpr int kNameColumn = 18, kUnitColumn = 6, kToColumn = 2, kResultColumn = 4;
constexpr int kLevelWidth = 9;  // " -120 dBm", after the signal strength's name
static_assert(TextWidth(TextId::bench_power) <= kNameColumn && TextWidth(TextId::bench_frequency_error) <= kNameColumn &&
              TextWidth(TextId::bench_deviation) <= kNameColumn &&
              TextWidth(TextId::bench_rssi) + kLevelWidth <= kNameColumn);
static_assert(TextWidth(TextId::align_words_counts) <= kUnitColumn, "the bench test's signal strength unit");
static_assert(TextWidth(TextId::bench_to) <= kToColumn);
static_assert(TextWidth(TextId::bench_line_pass) <= kResultColumn && TextWidth(TextId::bench_line_fail) <= kResultColumn);

}  // namespace

std::string BenchTableLine(const BenchTestLine& l) {
  std::string name(Say(MeasureName(l.what)));
  char text[96];
  if (l.levelDbm) {
    std::snprintf(text, sizeof text, " %.0f dBm", *l.levelDbm);
    name += text;
  }
  std::snprintf(text, sizeof text, "%7.3f %-*.*s %8.2f %-*s %7.2f %-*s %-7.2f %s", l.mhz, kNameColumn, kNameColumn,
                name.c_str(), l.measured, kUnitColumn, ScreenWords(l.unit).c_str(), l.low, kToColumn,
                std::string(Say(TextId::bench_to)).c_str(), l.high,
                std::string(Say(l.passed ? TextId::bench_line_pass : TextId::bench_line_fail)).c_str());
  return text;
}
