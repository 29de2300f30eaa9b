// The job sheet of a visit with an automatic alignment and bench test lines:
// the alignment as its report, the bench test's lines each on one line under
// their test set, and both in the JSON and CSV forms.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "job_sheet_visits.h"
#include "record/record_report.h"

namespace {

// Builds one visit, prints it with FormatJobSheet and searches the result for the pieces a reader
// or another program needs. Each call of AVisit makes a fresh record, so the tests share no state.
// The bench test lines leave the as-found values and the steps unset, unlike the alignment before
// them, and carry one instrument and one due date between them, so a single heading can stand over
// both.
VisitRecord AVisit() {
  VisitRecord r;
  r.visit.id = 1;
  r.visit.started = "2026-12-25 07:00:00";
  const AlignmentRow low = LowPortAlignment();
  r.alignments.push_back(low);
  for (const auto& [name, measured, passed] :
       {std::tuple{"bench test RF power 420.100 MHz", 4.61, true}, std::tuple{"bench test RF power 450.100 MHz", 3.9, false}}) {
    AlignmentRow line;
    line.at = "2026-12-25 07:02:00";
    line.name = name;
    line.unit = "W";
    line.target = 4.75;
    // The printed limits are target minus and plus tolerance: 4.75 and 0.75 give 4.00 to 5.50, so
    // 4.61 passes and 3.9 fails.
    line.tolerance = 0.75;
    line.asLeftMeasured = measured;
    line.passed = passed;
    line.outcome = passed ? "within the plan's limits" : "outside the plan's limits";
    line.instrument = low.instrument;
    line.calibrationDue = "2027-03-31";
    r.alignments.push_back(line);
  }
  return r;
}

TEST(AlignmentReport, BenchTestLinesAreOneLineEachUnderTheirTestSetOnce) {
  const std::string text = FormatJobSheet(AVisit(), ReportFormat::Text);
  EXPECT_NE(text.find("alignment low-port modulation: PASS (within tolerance)"), std::string::npos) << text;
  EXPECT_NE(text.find("as found  value 18"), std::string::npos) << text;
  const std::string by = "bench test, test set Hewlett-Packard,8920B,US35000123,B.07.02  calibration due 2027-03-31";
  ASSERT_NE(text.find(by), std::string::npos) << text;
  // Searching on from one character past the first match finds a heading repeated for the second
  // line.
  EXPECT_EQ(text.find(by, text.find(by) + 1), std::string::npos) << "once";
  EXPECT_NE(text.find("bench test RF power 420.100 MHz: PASS 4.61 W (limits 4.00 to 5.50 W)"), std::string::npos)
      << text;
  EXPECT_NE(text.find("bench test RF power 450.100 MHz: FAIL 3.90 W (limits 4.00 to 5.50 W)"), std::string::npos)
      << text;
}

TEST(AlignmentReport, JsonAndCsvCarryTheBenchTestLines) {
  for (const ReportFormat format : {ReportFormat::Json, ReportFormat::Csv}) {
    const std::string out = FormatJobSheet(AVisit(), format);
    EXPECT_NE(out.find("bench test RF power 450.100 MHz"), std::string::npos) << out;
    // Matches 3.9 as well as 3.90, so the number of decimals is left open here.
    EXPECT_NE(out.find("3.9"), std::string::npos) << out;
  }
}

}  // namespace
