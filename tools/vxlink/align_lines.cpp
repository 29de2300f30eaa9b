/*
 * Turns the alignment engine's progress, rows and bench results into finished lines in the
 * configured language. Each number is first formatted to a string, then put into a named slot of
 * the text, while names, units and outcomes that the engine gives in English pass through
 * EngineWords. The functions keep no state and print nothing. FinishedLines ends its lines with a
 * newline itself; the others leave that to the caller.
 */
#include "align_lines.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine_words.h"
#include "files/texts.h"
#include "link_reports.h"

namespace {

// The format must take exactly one double. A result over 31 characters is cut, never written past
// the buffer; "%6.3f" with 2.5 gives " 2.500", so a width in the format keeps columns straight.
std::string Number(const char* format, double value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string Whole(const char* format, int value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The width of a column: the English one, or as wide as the language's
// longest text in it.
size_t ColumnOf(size_t english, std::initializer_list<std::string> texts) {
  size_t width = english;
  // Letters are counted, not bytes, so an accented letter in UTF-8 does not widen the column.
  for (const std::string& t : texts) width = std::max(width, LettersUtf8(t));
  return width;
}

// The limits themselves count as within: target 3.0, tolerance 0.25 and a reading of 3.25 pass. A
// reading that is not a number compares false and gives the outside words.
std::string Within(const AlignProgress& p) {
  return SayUtf8(std::abs(p.measured - p.target) <= p.tolerance ? TextId::vxlink_align_within : TextId::vxlink_align_outside);
}

}  // namespace

std::string TestSetLine(const std::string& identity, const std::string& family, const std::string& calibrationDue) {
  return SayUtf8(TextId::vxlink_align_test_set,
                 {{"identity", identity},
                  {"family", family},
                  {"due", calibrationDue.empty() ? SayUtf8(TextId::vxlink_align_calibration_not_set) : calibrationDue}});
}

std::string RadioLine(const std::string& model, const std::string& serial) {
  return SayUtf8(TextId::vxlink_align_radio, {{"model", model}, {"serial", serial}});
}

std::string TestSetFailedLine(const std::string& why) {
  return SayUtf8(TextId::vxlink_align_test_set_failed, {{"fault", why}});
}

std::string StageLine(const std::string& stage) { return EngineWords(stage); }

// The low port and signal strength cases return from inside the switch. Battery breaks out to the
// return at the end, so a kind without a case of its own would get the battery line too.
std::string MeasuredLine(const AlignProgress& p) {
  const std::string pass = std::to_string(p.pass), cap = std::to_string(p.cap);
  switch (p.kind) {
    case AlignKind::LowPort:
      // Value and deviation have a fixed width, so the lines of successive passes stand under each
      // other: 7 takes the same two places as 12.
      return SayUtf8(TextId::vxlink_align_low_port_pass,
                     {{"pass", pass}, {"cap", cap}, {"value", Whole("%2d", p.value)},
                      {"deviation", Number("%6.3f", p.measured)}, {"target", Number("%.3f", p.target)},
                      {"tolerance", Number("%.3f", p.tolerance)}, {"verdict", Within(p)},
                      {"keyed", Number("%.1f", p.keyedS)}});
    case AlignKind::Rssi:
      // For signal strength, target is printed as the level the reading was taken at, so there is
      // no tolerance and no verdict on this line.
      return SayUtf8(TextId::vxlink_align_rssi_reading, {{"pass", pass}, {"cap", cap}, {"value", Whole("%3d", p.value)},
                                                         {"average", Number("%.1f", p.measured)},
                                                         {"level", Number("%.1f", p.target)}});
    case AlignKind::Battery:
      break;
  }
  return SayUtf8(TextId::vxlink_align_battery_threshold,
                 {{"pass", pass}, {"cap", cap}, {"value", Whole("%3d", p.value)}, {"volts", Number("%.2f", p.measured)},
                  {"target", Number("%.2f", p.target)}, {"tolerance", Number("%.2f", p.tolerance)},
                  {"verdict", Within(p)}});
}

std::string FinishedLines(AlignKind kind, const AlignmentRow& row, const InstrumentProblem& fault) {
  const std::string value = std::to_string(row.asLeftValue), found = std::to_string(row.asFoundValue);
  // The fault goes along so that a part of the outcome which repeats the test set's fault is shown
  // in that fault's own words.
  const std::string outcome = EngineWords(row.outcome, &fault);
  // A block that could not be read: nothing is known of what the radio holds.
  if (!row.passed && row.asLeftValue < 0) {
    // A negative as-left value marks the unread block. This return has to come before the switch,
    // or the lines below would print that marker as if the radio held it.
    return SayUtf8(TextId::vxlink_align_failed_unread, {{"name", EngineWords(row.name)}, {"outcome", outcome}}) + "\n";
  }
  switch (kind) {
    case AlignKind::LowPort:
      if (row.passed) {
        // A measurement that is missing is printed as 0.000 instead of failing the line.
        return SayUtf8(TextId::vxlink_align_low_port_passed,
                       {{"value", value}, {"found", found}, {"deviation", Number("%.3f", row.asLeftMeasured.value_or(0))}}) +
               "\n";
      }
      return SayUtf8(TextId::vxlink_align_low_port_failed, {{"outcome", outcome}, {"value", value}}) + "\n";
    case AlignKind::Rssi: {
      std::string lines;
      // Each stored step gets its own line ahead of the closing one, all with the row's single
      // target as their level. A row without steps gives just the closing line.
      for (const AlignmentStepRow& step : row.steps) {
        lines += SayUtf8(TextId::vxlink_align_rssi_step, {{"level", Number("%.1f", row.target)},
                                                           {"reading", Number("%.1f", step.measured)},
                                                           {"value", std::to_string(step.value)}}) +
                 "\n";
      }
      return lines + SayUtf8(row.passed ? TextId::vxlink_align_rssi_passed : TextId::vxlink_align_rssi_failed,
                             {{"outcome", outcome}, {"value", value}, {"found", found}}) +
             "\n";
    }
    case AlignKind::Battery:
      break;
  }
  // Both outcomes are given the same slots, so the passed and failed texts can be reworded without
  // touching this call. Missing voltages print as 0.00.
  return SayUtf8(row.passed ? TextId::vxlink_align_battery_passed : TextId::vxlink_align_battery_failed,
                 {{"name", EngineWords(row.name)}, {"volts", Number("%.2f", row.asLeftMeasured.value_or(0))},
                  {"value", value}, {"found", found}, {"found_volts", Number("%.2f", row.asFoundMeasured.value_or(0))},
                  {"outcome", outcome}}) +
         "\n";
}

std::string BenchLine(const BenchTestLine& l) {
  // The columns of the English lines: a name of 15 letters, a level's words
  // of 13 and a unit of 6.
  const size_t nameColumn = ColumnOf(15, {EngineWords("RF power"), EngineWords("frequency error"),
                                          EngineWords("FM deviation"), EngineWords("signal strength")});
  // The two texts are compared with their {level} slot still unfilled, so the slot's own letters
  // cancel out in the width below.
  const std::string englishAt(SayIn(1, TextId::vxlink_align_at_level)), at(SayUtf8(TextId::vxlink_align_at_level));
  // The column grows by as many letters as the language's text is longer than the English: 3
  // letters more give 16, a shorter text keeps 13. The maximum is taken before subtracting so that
  // the unsigned difference cannot wrap.
  const size_t atColumn = 13 + std::max<size_t>(LettersUtf8(at), LettersUtf8(englishAt)) - LettersUtf8(englishAt);
  const size_t unitColumn = ColumnOf(6, {EngineWords("counts")});
  // A measurement without a level leaves this empty; it is still padded to the full column, which
  // keeps the measured values aligned.
  const std::string level = l.levelDbm ? FillIn(at, {{"level", Number("%.1f", *l.levelDbm)}}) : "";
  return SayUtf8(TextId::vxlink_align_bench_line,
                 {{"frequency", Number("%9.3f", l.mhz)}, {"name", PaddedUtf8(EngineWords(l.name), nameColumn)},
                  {"at", PaddedUtf8(level, atColumn)}, {"measured", Number("%10.3f", l.measured)},
                  {"unit", PaddedUtf8(EngineWords(l.unit), unitColumn)}, {"low", Number("%.3f", l.low)},
                  {"high", Number("%.3f", l.high)},
                  {"verdict", SayUtf8(l.passed ? TextId::bench_line_pass : TextId::bench_line_fail)}});
}

std::string BenchTestLastLine(const BenchTestResult& test, const InstrumentProblem& fault) {
  if (test.passed) {
    return SayUtf8(TextId::vxlink_align_bench_passed,
                   {{"count", std::to_string(test.lines.size())}, {"keyed", Number("%.1f", test.keyedS)}});
  }
  // A test that did not pass but gives no failure text gets the plain failed line; otherwise the
  // reason is added, with the fault's words where it repeats the fault.
  if (test.failure.empty()) return SayUtf8(TextId::vxlink_align_bench_failed);
  return SayUtf8(TextId::vxlink_align_bench_failed_why, {{"failure", EngineWords(test.failure, &fault)}});
}
