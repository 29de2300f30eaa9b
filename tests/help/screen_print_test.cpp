/*
 * Drives ScreenPrint against a simulated screen and a printer that records its bytes, then checks
 * the printed text, the status line and what is left on the screen. DrawAlignmentScreen and
 * ExpectedCopy form a pair: the first draws the work area, the second spells out the print of the
 * same area, so a change to one needs the matching change to the other. Faults, status values and
 * the onWrite hook have to be set on printer_ before the call, because the whole job runs inside
 * it. The last test comes in through ViewMenu with a scripted key instead.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/view_menu.h"
#include "help/screen_print.h"
#include "print_fixture.h"
#include "screen/keyboard.h"
#include "screen/text_screen.h"
#include "ui/menu_bar_numbers.h"
#include "ui/menu_bars.h"
#include "ui/status_prompt.h"

namespace {

constexpr MenuBarNumber kScreenBar{11};

class ScreenPrintTest : public PrintTest {
 protected:
  // An alignment screen: a level bar, a frame line, vertical lines, a block,
  // a French letter, a cell holding character 0, and text in the last row
  // and column.
  void DrawAlignmentScreen() {
    SetColorsNormal();
    DrawScreenFrame();
    PathText saved;
    EnterScreen(saved, ":SERVICE:RSSI", kScreenBar);
    ShowPrompt(PromptNumber{6});
    ShowStatus(Blink::No, ClearAfter::No, kNoStatus);
    MoveCursor(1, 1);
    // Six letters and blanks plus twenty 0xB1 cells make the 26 characters that ExpectedCopy
    // replaces in its first line.
    WriteText("Level " + std::string(20, '\xB1'));
    MoveCursor(1, 2);
    // 1 + 38 + 1 + 37 + 1 = 78 characters, the full width of a printed line without its margin.
    WriteText("\xC3" + std::string(38, '\xC4') + "\xC5" + std::string(37, '\xC4') + "\xB4");
    MoveCursor(1, 3);
    WriteText("\xB3 a|b \xB3 \xFE\x80");
    MoveCursor(1, 4);
    // The explicit length 3 keeps the character 0 and the y; a plain literal would end at the 0.
    WriteText(std::string_view("x\0y", 3));
    MoveCursor(70, 15);
    WriteText("lastcell");
  }

  std::vector<Cell> Cells() const {
    std::vector<Cell> cells;
    // Row by row, so the cell at (row, col) has the index row * kCols + col, which
    // CellsOutsideStatusLine relies on.
    for (int row = 0; row < VideoGrid::kRows; ++row) {
      for (int col = 0; col < VideoGrid::kCols; ++col) cells.push_back(ThePlatform().Video().Get(row, col));
    }
    return cells;
  }
  // The screen outside the status line, which the job reports on.
  std::vector<Cell> CellsOutsideStatusLine() const {
    std::vector<Cell> cells = Cells();
    for (int row = 3; row <= 4; ++row) {
      // Both sides of a comparison get the same empty cells here, so a changed status text cannot
      // make them differ.
      for (int col = 41; col <= 78; ++col) cells[static_cast<size_t>(row * VideoGrid::kCols + col)] = Cell{};
    }
    return cells;
  }

  // What the copy of the work area above prints: 15 lines of 2 + 78.
  static std::vector<std::string> ExpectedCopy() {
    std::vector<std::string> lines(15, "  " + std::string(78, ' '));
    lines[0].replace(2, 26, "Level " + std::string(20, 'X'));
    lines[1].replace(2, 78, "I" + std::string(38, '-') + "+" + std::string(37, '-') + "I");
    lines[2].replace(2, 10, ". a|b . .\x80");
    // The 0 cell comes out as a blank although PrintableChar(0) is expected to stay 0, so the
    // blank is made outside that function.
    lines[3].replace(2, 3, "x y");
    // Screen columns count from 1: column 70 is index 69, and the margin of 2 moves it to 71.
    lines[14].replace(71, 8, "lastcell");
    return lines;
  }
};

TEST_F(ScreenPrintTest, PrintableCharacters) {
  struct Case { uint8_t screen; char printed; };
  const Case cases[] = {
      {0xB1, 'X'}, {0xC3, 'I'}, {0xB4, 'I'}, {0xC5, '+'}, {0xC4, '-'}, {0xB3, '.'}, {0xB0, '.'},
      {0xFF, '.'}, {0xF8, '.'},  {0xDB, '.'}, {'A', 'A'},  {0x7F, 0x7F}, {0x00, 0x00}, {0x1B, 0x1B},
      // A Spanish or French screen's letters, in the printer's code page.
      {0x80, '\x80'}, {0x82, '\x82'}, {0x85, '\x85'}, {0x87, '\x87'}, {0x8A, '\x8A'}, {0x90, '\x90'},
      {0xA0, '\xA0'}, {0xA2, '\xA2'}, {0xA4, '\xA4'}, {0xA5, '\xA5'}, {0xA8, '\xA8'}, {0xAD, '\xAD'},
  };
  // The cast makes a failing code show as a number; a uint8_t would be streamed as a character.
  for (const Case& c : cases) EXPECT_EQ(PrintableChar(c.screen), c.printed) << static_cast<int>(c.screen);
}

TEST_F(ScreenPrintTest, CopiesTheWorkAreaAsFifteenLinesBehindTheMargin) {
  DrawAlignmentScreen();
  ScreenPrint(PrintHeader::None, FormFeed::No, kScreenBar);
  // Each line is 2 + 78 characters and a CR LF, 82 bytes, so 1230 bytes in all with no header and
  // no form feed.
  EXPECT_EQ(printer_.printed.size(), 15u * 82u);
  std::vector<std::string> expected = ExpectedCopy();
  EXPECT_EQ(PrintedLines(), expected);
  EXPECT_EQ(printer_.printed.substr(printer_.printed.size() - 2), "\r\n");
  EXPECT_EQ(StatusLine(), "Print Complete.");
}

TEST_F(ScreenPrintTest, LeavesTheScreenAsItWasApartFromTheOutcome) {
  DrawAlignmentScreen();
  const std::vector<Cell> before = CellsOutsideStatusLine();
  std::string statusDuring;
  // The status line is sampled at the first byte, since the outcome has replaced the text by the
  // time ScreenPrint returns.
  printer_.onWrite = [&](size_t n) {
    if (n == 1) statusDuring = StatusLine();
  };
  ScreenPrint(PrintHeader::WithRadio, FormFeed::Yes, kScreenBar);
  EXPECT_EQ(statusDuring, "Printing. Please Wait.");
  EXPECT_EQ(StatusLine(), "Print Complete.");
  EXPECT_TRUE(CellsOutsideStatusLine() == before);
  EXPECT_EQ(PromptLine(), "Use UP / DOWN Arrows To Adjust Value.");
}

TEST_F(ScreenPrintTest, HeaderAndFormFeedFrameTheCopy) {
  struct Case { PrintHeader header; size_t headerLines; size_t titleColumn; };
  const Case cases[] = {{PrintHeader::Plain, 7, 60}, {PrintHeader::WithRadio, 11, 56}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.header));
    // The fixture is rebuilt by hand, as gtest does so per test and not per loop pass; otherwise
    // the second case would add to the first one's output.
    TearDown();
    SetUp();
    DrawAlignmentScreen();
    ScreenPrint(c.header, FormFeed::Yes, kScreenBar);
    const std::vector<std::string> lines = PrintedLines();
    // The form feed counts as a line of its own: 7 + 15 + 1 = 23 for the plain header, 11 + 15 + 1
    // = 27 with the radio.
    ASSERT_EQ(lines.size(), c.headerLines + 15 + 1);
    EXPECT_EQ(lines[c.headerLines - 2], UpTo("  :SERVICE:RSSI", c.titleColumn) + "SCREEN PRINT UTILITY");
    std::vector<std::string> copy(lines.begin() + static_cast<long>(c.headerLines), lines.end() - 1);
    EXPECT_EQ(copy, ExpectedCopy());
    EXPECT_EQ(lines.back(), "\f");
    EXPECT_EQ(std::count(printer_.printed.begin(), printer_.printed.end(), '\f'), 1);
  }
}

TEST_F(ScreenPrintTest, F10DuringTheCopySendsOneFormFeedAndNothingMore) {
  DrawAlignmentScreen();
  printer_.onWrite = [&](size_t n) {
    if (n == 100) World().PushExtended(0x44);
  };
  ScreenPrint(PrintHeader::None, FormFeed::Yes, kScreenBar);
  // The first line takes 82 bytes with its CR LF, so a key at byte 100 stops the copy 18
  // characters into the second line.
  const std::string copy = ExpectedCopy()[0] + "\r\n" + ExpectedCopy()[1];
  EXPECT_EQ(printer_.printed, copy.substr(0, 100) + "\f");
  EXPECT_EQ(StatusLine(), "Print Aborted.");
}

TEST_F(ScreenPrintTest, APrinterOutOfPaperPrintsNothing) {
  DrawAlignmentScreen();
  const std::vector<Cell> before = CellsOutsideStatusLine();
  printer_.statuses = {kPrinterOutOfPaper | kPrinterSelected};
  ScreenPrint(PrintHeader::Plain, FormFeed::Yes, kScreenBar);
  EXPECT_EQ(printer_.printed, "");
  EXPECT_EQ(Beeps(), 1);
  EXPECT_GE(World().ElapsedMs(), 5000u);
  EXPECT_EQ(StatusLine(), "Printer Out of Paper. Print Aborted.");
  EXPECT_TRUE(CellsOutsideStatusLine() == before);
}

TEST_F(ScreenPrintTest, AFailingPrinterStopsTheCopyAtThatCharacter) {
  DrawAlignmentScreen();
  printer_.failAfter = 10;
  printer_.failWith = kPrinterIoError;
  ScreenPrint(PrintHeader::None, FormFeed::Yes, kScreenBar);
  // Ten characters are the margin and "Level XX"; no form feed follows, although one was asked
  // for.
  EXPECT_EQ(printer_.printed, ExpectedCopy()[0].substr(0, 10));
  EXPECT_EQ(StatusLine(), "Print Aborted.");
}

// F5 there prints the radio report instead of a picture of the menu; with
// no radio on the line the report says which blocks could not be read.
TEST_F(ScreenPrintTest, F5InTheRadioInformationMenuPrintsTheRadioReportUnderTheRadioHeader) {
  SetColorsNormal();
  DrawScreenFrame();
  Keys("F5");
  EXPECT_TRUE(RunUntilScriptEnds([] { ViewMenu(kMainMenuBar); }));
  const std::vector<std::string> lines = PrintedLines();
  ASSERT_GT(lines.size(), 11u);
  EXPECT_EQ(lines[5].substr(0, 12), "  Model:    ");
  // Index 9 is 11 - 2, the title's place under the header with radio lines.
  EXPECT_EQ(lines[9], UpTo("  :VIEW", 56) + "RADIO REPORT");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "  Identity at B600: NOT READ"), lines.end());
  EXPECT_EQ(lines.back(), "\f");
  EXPECT_EQ(StatusLine(), "Print Complete.");
  EXPECT_EQ(PromptLine(), "Select Function Key F1 - F10.");
}

}  // namespace
