// F5 PRINT SCREEN on the alignment and radio information screens: the work
// area on paper under the report header, the screen as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "alignment/alignment_screens.h"
#include "alignment_fixture.h"
#include "case_names.h"
#include "help/screen_print.h"
#include "radioinfo/bandwidth_screen.h"
#include "radioinfo/serial_number_screen.h"

namespace {

struct PrintKeyCase {
  const char* name;
  // The screens share this signature, so one test body can run any of them.
  void (*screen)(MenuBarNumber);
  const char* path;
};
void PrintTo(const PrintKeyCase& c, std::ostream* os) { *os << c.name; }

class PrintScreenKeyTest : public AlignmentTest, public ::testing::WithParamInterface<PrintKeyCase> {
 protected:
  void SetUp() override {
    AlignmentTest::SetUp();
    Identify();
  }
  // The work area's rows as the screen print turns them into paper lines.
  std::vector<std::string> WorkRowsOnPaper() {
    std::vector<std::string> rows;
    // The work area is 15 rows of 78 columns. Its row 1, column 1 is row 7, column 2 of the whole
    // screen, hence the offsets of 6 and 1 below.
    for (int row = 1; row <= 15; ++row) {
      std::string line = "  ";
      for (int column = 1; column <= 78; ++column) {
        const uint8_t c = CharAt(row + 6, column + 1);
        // An empty cell holds 0 and goes on paper as a space.
        line += c == 0 ? ' ' : PrintableChar(c);
      }
      rows.push_back(line);
    }
    return rows;
  }
  std::vector<std::string> PaperLines() {
    std::vector<std::string> lines;
    const std::string& p = World().Paper().printed;
    // Steps over both characters of each line end. Text behind the last line end, such as the
    // closing form feed, is not returned.
    for (size_t start = 0, end; (end = p.find("\r\n", start)) != std::string::npos; start = end + 2) {
      lines.push_back(p.substr(start, end - start));
    }
    return lines;
  }
};

TEST_P(PrintScreenKeyTest, F5PrintsTheWorkAreaUnderTheReportHeader) {
  const PrintKeyCase& c = GetParam();
  Press("F5");
  EXPECT_TRUE(Run(c.screen));
  EXPECT_EQ(ScreenText(24, 34, 5), "PRINT");
  EXPECT_EQ(ScreenText(25, 34, 6), "SCREEN");
  const std::string& paper = World().Paper().printed;
  EXPECT_NE(paper.find("SCREEN PRINT UTILITY"), std::string::npos) << paper;
  EXPECT_NE(paper.find(c.path), std::string::npos) << paper;
  EXPECT_NE(paper.find(kVx27ModelNumber), std::string::npos) << "the radio's identity in the header";
  // Built from the screen after the run, so a match also shows that printing left the work area as
  // it was.
  const std::vector<std::string> rows = WorkRowsOnPaper();
  const std::vector<std::string> lines = PaperLines();
  // Looks for all 15 rows as one unbroken sequence, wherever the header ends.
  auto first = std::search(lines.begin(), lines.end(), rows.begin(), rows.end());
  EXPECT_NE(first, lines.end()) << paper << GridDump();
  EXPECT_EQ(paper.back(), '\f');
  EXPECT_EQ(StatusText(), "Print Complete.|");
}

const PrintKeyCase kPrintKeyCases[] = {
    {"LowPort", LowPortScreen, ":TX DEV"},
    {"Battery", BatteryThresholdScreen, ":BATT ADJ"},
    {"Rssi", RssiScreen, ":RSSI ADJ"},
    {"Bandwidth", BandwidthScreen, ":BW PROG"},
    {"SerialNumber", SerialNumberScreen, ":S/N PROG"},
};
INSTANTIATE_TEST_SUITE_P(Screens, PrintScreenKeyTest, ::testing::ValuesIn(kPrintKeyCases), CaseName());

// A class of its own lets a plain TEST_F use the parameterized fixture. GetParam must not be
// called in its tests, because no parameter is set for them.
class LowPortPrintTest : public PrintScreenKeyTest {};

TEST_F(LowPortPrintTest, NotWhileKeyed) {
  // F6 keys the radio first, so the F5 behind it must put nothing on paper and leave the
  // transmitter on.
  Press("F6 F5");
  EXPECT_TRUE(Run(LowPortScreen));
  EXPECT_TRUE(World().Paper().printed.empty());
  EXPECT_TRUE(Radio().Keyed());
}

}  // namespace
