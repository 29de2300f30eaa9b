/*
 * Drives the help viewer with typed keys over help files built in the test, then reads back the
 * screen, the beeps and the file counters. RunHelp returns true when the keys have run out and
 * help still waits for one, and false when F10 or Esc has left it. A run begins again at the
 * topic's first page with no beeps counted, so each key string holds the whole path to the page
 * under test. An installed help file stays in place from run to run. A page holds 15 lines of 78
 * columns, starting at screen row 7, column 2.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "help_viewer_fixture.h"
#include "platform/posix/terminal_glyphs.h"
#include "screen/keyboard.h"

namespace {

using HelpPager = HelpViewerTest;

TEST_F(HelpPager, PageIndicatorFollowsTheRecordedLineCount) {
  struct Case { int lines, lineCount; const char* indicator; };
  // The count in the index record decides the number of pages shown. A count of 16 still leaves 13
  // blanks in place of the indicator, and 17 is the first here to give two pages.
  const Case cases[] = {
      {15, 15, "             "},
      {16, 16, "             "},
      {17, 17, "Page 01 of 02"},
      {45, 46, "Page 01 of 03"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lineCount);
    PutHelpFile({{1000, NumberedLines(1, c.lines), c.lineCount}});
    EXPECT_TRUE(RunHelp(kMainMenuHelpTopic, ""));
    EXPECT_EQ(PageIndicator(), c.indicator);
    EXPECT_EQ(WorkRow(1), "Line 1");
    EXPECT_EQ(WorkRow(15), "Line 15");
    EXPECT_EQ(PromptLine(), "Use PgUp / PgDn To View Help.");
    EXPECT_EQ(Beeps(), 0);
  }
}

TEST_F(HelpPager, PagesBackAndForthAndHome) {
  struct Case { const char* keys; int firstLine, lastLine; const char* indicator; };
  // Capital Q turns the page as PgDn does, but lower case q does not: "q x Enter PgDn" ends on
  // page 2, not 3. PgUp on the first page stays there, and neither it nor an ignored character
  // beeps.
  const Case cases[] = {
      {"PgUp", 1, 15, "Page 01 of 03"},
      {"PgDn", 16, 30, "Page 02 of 03"},
      {"Q", 16, 30, "Page 02 of 03"},
      {"q x Enter PgDn", 16, 30, "Page 02 of 03"},  // other characters are ignored
      {"PgDn PgDn", 31, 45, "Page 03 of 03"},
      {"PgDn PgDn PgUp", 16, 30, "Page 02 of 03"},
      {"PgDn PgUp PgUp", 1, 15, "Page 01 of 03"},
      {"PgDn PgDn Home", 1, 15, "Page 01 of 03"},
      {"I I", 1, 15, "Page 01 of 03"},
      // Going back keeps the count of lines right, so the last line still shows.
      {"PgDn PgDn PgUp PgUp PgDn PgDn", 31, 45, "Page 03 of 03"},
      {"PgDn PgDn Home PgDn PgDn", 31, 45, "Page 03 of 03"},
      {"PgUp PgDn PgDn", 31, 45, "Page 03 of 03"},
  };
  PutHelpFile({{1000, NumberedLines(1, 45), 46}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    EXPECT_TRUE(RunHelp(kMainMenuHelpTopic, c.keys));
    EXPECT_EQ(WorkRow(1), "Line " + std::to_string(c.firstLine));
    EXPECT_EQ(WorkRow(15), "Line " + std::to_string(c.lastLine));
    EXPECT_EQ(PageIndicator(), c.indicator);
    EXPECT_EQ(Beeps(), 0);
  }
}

TEST_F(HelpPager, APageBreakEndsThePageAndIsNotShown) {
  // The lone "." ends page one after two lines and takes no row itself. The line after it opens
  // page two and is not tested again, so ".B1" keeps its dot.
  PutHelpFile({{1000, {"A1", "A2", ".", ".B1 starts its page", "B2"}, 5}});
  EXPECT_TRUE(RunHelp(kMainMenuHelpTopic, ""));
  EXPECT_EQ(WorkRow(1), "A1");
  EXPECT_EQ(WorkRow(2), "A2");
  EXPECT_TRUE(WorkRow(3).empty());
  EXPECT_TRUE(RunHelp(kMainMenuHelpTopic, "PgDn"));
  // Only the line after a line end is tested for a break.
  EXPECT_EQ(WorkRow(1), ".B1 starts its page");
  EXPECT_EQ(WorkRow(2), "B2");
}

TEST_F(HelpPager, ALastPageEndingWithABreakWaitsThenPageDownEndsTheTopic) {
  std::vector<std::string> lines = NumberedLines(1, 20);
  lines.push_back(".");
  PutHelpFile({{1000, lines, 21}});
  EXPECT_TRUE(RunHelp(kMainMenuHelpTopic, "PgDn"));
  EXPECT_EQ(WorkRow(1), "Line 16");
  EXPECT_EQ(WorkRow(5), "Line 20");
  EXPECT_EQ(PageIndicator(), "Page 02 of 02");
  EXPECT_EQ(Beeps(), 0);

  EXPECT_TRUE(RunHelp(kMainMenuHelpTopic, "PgDn PgDn"));
  // The topic has ended: help beeps and waits for one of its keys.
  EXPECT_EQ(Beeps(), 1);
  EXPECT_TRUE(WorkAreaBlank());
  EXPECT_EQ(PromptLine(), "");
  // Three beeps: the second PgDn ends the topic, then F3 and PgDn are refused because help no
  // longer has a page to turn. F10 is still accepted and leaves.
  EXPECT_FALSE(RunHelp(kMainMenuHelpTopic, "PgDn PgDn F3 PgDn F10"));
  EXPECT_EQ(Beeps(), 3);
}

TEST_F(HelpPager, AShortLastPageWaitsAsEveryPageDoesThenPageDownEndsTheTopic) {
  // The same path as with a closing break, but here the text simply runs out five lines into page
  // two.
  PutHelpFile({{1000, NumberedLines(1, 20), 21}});
  EXPECT_TRUE(RunHelp(kMainMenuHelpTopic, "PgDn"));
  EXPECT_EQ(WorkRow(1), "Line 16");
  EXPECT_EQ(WorkRow(5), "Line 20");
  EXPECT_TRUE(WorkRow(6).empty());
  EXPECT_EQ(PageIndicator(), "Page 02 of 02");
  EXPECT_EQ(Beeps(), 0);
  EXPECT_EQ(PromptLine(), "Use PgUp / PgDn To View Help.");

  EXPECT_TRUE(RunHelp(kMainMenuHelpTopic, "PgDn PgDn"));
  // The topic has ended: help beeps and waits for one of its keys.
  EXPECT_EQ(Beeps(), 1);
  EXPECT_EQ(PromptLine(), "");
  EXPECT_EQ(StatusLine(), "");
}

TEST_F(HelpPager, PageUpAndHomeGoBackFromAShortLastPage) {
  struct Case { const char* what; std::vector<std::string> lines; int lineCount; const char* keys; int firstLine; const char* indicator; };
  // Going back has to restore the line count as well as the place in the text, or the way forward
  // would end too early. In the last case the text has 40 lines, but the count of 21 makes page
  // two the last.
  const Case cases[] = {
      {"PgUp from the last of two", NumberedLines(1, 20), 21, "PgDn PgUp", 1, "Page 01 of 02"},
      {"Home from the last of three", NumberedLines(1, 35), 36, "PgDn PgDn Home", 1, "Page 01 of 03"},
      {"PgUp from the last of three", NumberedLines(1, 35), 36, "PgDn PgDn PgUp", 16, "Page 02 of 03"},
      {"back and to the last again", NumberedLines(1, 35), 36, "PgDn PgDn PgUp PgDn", 31, "Page 03 of 03"},
      {"a last page the line count ends", NumberedLines(1, 40), 21, "PgDn PgUp", 1, "Page 01 of 02"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PutHelpFile({{1000, c.lines, c.lineCount}});
    EXPECT_TRUE(RunHelp(kMainMenuHelpTopic, c.keys));
    EXPECT_EQ(WorkRow(1), "Line " + std::to_string(c.firstLine));
    EXPECT_EQ(PageIndicator(), c.indicator);
    EXPECT_EQ(Beeps(), 0);
  }
}

TEST_F(HelpPager, EscLeavesHelpFromAnyPage) {
  struct Case { const char* what; const char* keys; };
  const Case cases[] = {
      {"first page", "Esc"}, {"middle page", "PgDn Esc"}, {"short last page", "PgDn PgDn Esc"},
      {"after the topic ended", "PgDn PgDn PgDn Esc"}, {"keyboard help", "F2 Esc"},
  };
  // Topic 1300 is the keyboard help that F2 opens. The 35 lines make three pages, so a third PgDn
  // ends topic 1000 before Esc is typed.
  PutHelpFile({{1000, NumberedLines(1, 35), 36}, {1300, NumberedLines(1, 20), 21}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(RunHelp(kMainMenuHelpTopic, c.keys));
    // The caller learns of Esc from these two as well as from the false result, so both must be
    // set wherever help was left.
    EXPECT_EQ(gKeyboard.CurrentKey, KeyLeave);
    EXPECT_TRUE(gMenuState.EscapePending);
  }
}

TEST_F(HelpPager, AOnePageTopicAfterALongerOneShowsNoIndicator) {
  struct Case { const char* what; HelpTopicImage keyboard; };
  // Both ways for a one-page topic to end are tried, since either must overwrite the "Page 01 of
  // 02" of the topic before it with blanks.
  const Case cases[] = {
      {"its text ends", {1300, {"Keyboard help"}}},
      {"its line count ends it", {1300, NumberedLines(1, 10), 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PutHelpFile({{1000, NumberedLines(1, 20), 21}, c.keyboard});
    EXPECT_TRUE(RunHelp(kMainMenuHelpTopic, ""));
    EXPECT_EQ(PageIndicator(), "Page 01 of 02");
    EXPECT_TRUE(RunHelp(kMainMenuHelpTopic, "F2"));
    EXPECT_NE(WorkRow(1), "");
    EXPECT_EQ(PageIndicator(), "             ");
  }
}

TEST_F(HelpPager, TheLineCountLimitCutsTheTopicShort) {
  PutHelpFile({{1000, NumberedLines(1, 10), 4}, {2000, {"Next topic"}}});
  EXPECT_TRUE(RunHelp(kMainMenuHelpTopic, ""));
  EXPECT_EQ(WorkRow(4), "Line 4");
  EXPECT_TRUE(WorkRow(5).empty());
  EXPECT_EQ(Beeps(), 1);
  EXPECT_EQ(files_->openNow, 0);
}

TEST_F(HelpPager, F5ShowsThePrintPopupAndReturnsToTheSamePage) {
  PutHelpFile({{1000, NumberedLines(1, 17), 17}});
  EXPECT_TRUE(RunHelp(kMainMenuHelpTopic, ""));
  // Kept to compare cell by cell once the box is closed; an empty CellChanges means the page came
  // back unchanged.
  const std::vector<Cell> page = Cells();
  EXPECT_TRUE(RunHelp(kMainMenuHelpTopic, "F5"));
  // Centred at column 41 - L div 2, the key strip along the bottom border.
  EXPECT_EQ(ScreenText(13, 27, 28), "Print Function Not Supported");
  // The half is rounded down: 19 characters start at 41 - 9 = 32, and the 20 of the next line at
  // 41 - 10 = 31.
  EXPECT_EQ(ScreenText(14, 32, 19), "For Current Version");
  EXPECT_EQ(ScreenText(15, 31, 20), "Press F2 to Continue");
  EXPECT_NE(RowText(18).find("CONTINUE"), std::string::npos);
  EXPECT_EQ(RowText(18).find("ABORT"), std::string::npos);

  EXPECT_TRUE(RunHelp(kMainMenuHelpTopic, "F5 F10 F2"));  // the box refuses F10
  EXPECT_EQ(CellChanges(page, Cells()), "");
  EXPECT_EQ(Beeps(), 1);
  // The F2 that closes the box is used up by it and does not open the keyboard help, so PgDn still
  // turns page one of the topic.
  EXPECT_TRUE(RunHelp(kMainMenuHelpTopic, "F5 F2 PgDn"));
  EXPECT_EQ(WorkRow(1), "Line 16");
}

TEST_F(HelpPager, MoreThanFifteenPagesEndTheTopicAtTheSixteenth) {
  std::vector<std::string> lines;
  for (int page = 1; page <= 17; ++page) {
    if (page > 1) lines.push_back(".");
    lines.push_back("Page text " + std::to_string(page));
  }
  // The count of 18 covers the 17 text lines, not the breaks. Page 15 is reached only after 15
  // texts and 14 breaks, 29 lines in all, so a break must not use up the count.
  PutHelpFile({{1000, lines, 18}});
  std::string fourteen;
  for (int i = 0; i < 14; ++i) fourteen += "PgDn ";
  EXPECT_TRUE(RunHelp(kMainMenuHelpTopic, fourteen));
  EXPECT_EQ(WorkRow(1), "Page text 15");
  EXPECT_EQ(ScreenText(4, 2, 7), "Page 15");
  EXPECT_TRUE(RunHelp(kMainMenuHelpTopic, fourteen + "PgUp"));
  EXPECT_EQ(WorkRow(1), "Page text 14");
  // The fifteenth PgDn asks for page 16, which is not shown although the file has it: the topic
  // ends with a beep and a blank work area.
  EXPECT_TRUE(RunHelp(kMainMenuHelpTopic, fourteen + "PgDn"));
  EXPECT_EQ(Beeps(), 1);
  EXPECT_TRUE(WorkAreaBlank());
  EXPECT_FALSE(RunHelp(kMainMenuHelpTopic, fourteen + "PgDn F10"));
  EXPECT_EQ(files_->readsPastEnd, 0);
  EXPECT_EQ(files_->openNow, 0);
}

TEST_F(HelpPager, DamagedFilesShowNoHelpAndReadNothingPastTheirEnd) {
  const std::string good = HelpFileImage({{1000, {"Text"}}, {2000, {"More"}}});
  struct Case { const char* what; std::string file; };
  // Topic 1000 needs its own record and the next, bytes 5 to 31. The cut at 20 and the IndexEnd of
  // 18 take the second one away. The cut at 40 leaves both, but the text would start at 44, past
  // the end of the file.
  const Case cases[] = {
      {"index cut short", good.substr(0, 20)},
      {"file ends inside the closing record", good.substr(0, 40)},
      {"IndexEnd cuts the index", "   18" + good.substr(5)},
      {"topic beyond the end", "   31 1000 50000 2    0 50010 0Text\r\n"},
      {"IndexEnd not a number", "  x31" + good.substr(5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PutHelpBytes(c.file);
    EXPECT_TRUE(RunHelp(kMainMenuHelpTopic, ""));
    EXPECT_EQ(StatusLine(), "No HELP Available.");
    EXPECT_TRUE(WorkAreaBlank());
    EXPECT_EQ(Beeps(), 1);
    EXPECT_EQ(files_->readsPastEnd, 0);
    EXPECT_EQ(files_->openNow, 0);
    EXPECT_FALSE(RunHelp(kMainMenuHelpTopic, "F10"));
  }
}

TEST_F(HelpPager, ATopicRunningPastTheFileShowsWhatTheFileHolds) {
  const std::string file = HelpFileImage({{1000, {"Only line", "Cut"}}});
  // The index still gives the full length, so the viewer has to stop at the real end of the file,
  // three bytes earlier.
  PutHelpBytes(file.substr(0, file.size() - 3));  // the last line loses "t" and its end
  EXPECT_TRUE(RunHelp(kMainMenuHelpTopic, ""));
  EXPECT_EQ(WorkRow(1), "Only line");
  EXPECT_EQ(WorkRow(2), "Cu");
  EXPECT_EQ(files_->readsPastEnd, 0);
}

TEST_F(HelpPager, ControlBytesInTheTextAreDrawnAsGlyphs) {
  // The NUL is added as a char because inside the literal it would end the string there. "A"
  // stands in a literal of its own, as \xff would take it for another hex digit.
  const std::string hostile = std::string("\x1b[2J\x1b]0;title\x07") + '\0' + "\x08\x7f\x9b\xff" + "A\nB";
  PutHelpFile({{1000, {hostile, "next"}}});
  EXPECT_TRUE(RunHelp(kMainMenuHelpTopic, ""));
  // Line feeds are dropped wherever they stand; every other byte is a cell.
  std::string expected = hostile;
  expected.erase(expected.find('\n'), 1);
  EXPECT_EQ(ScreenText(7, 2, static_cast<int>(expected.size())), expected);
  EXPECT_EQ(WorkRow(2), "next");
  // And the terminal shows each cell as a printable glyph, never as the byte.
  for (char c : expected) {
    const char32_t glyph = PcGlyph(static_cast<uint8_t>(c));
    EXPECT_GE(glyph, U' ') << static_cast<int>(static_cast<uint8_t>(c));
    // 0x7F to 0x9F are DEL and the C1 controls, which a terminal may obey instead of drawing;
    // 0x9b, for one, can start a control sequence.
    EXPECT_FALSE(glyph >= 0x7F && glyph < 0xA0) << static_cast<int>(static_cast<uint8_t>(c));
  }
}

TEST_F(HelpPager, LongLinesWrapAndKeepEveryCharacter) {
  // The 178 characters fill rows of 78, 78 and 22, and the next line of the file starts on a row
  // of its own.
  PutHelpFile({{1000, {std::string(78, 'a') + std::string(100, 'b'), "after"}}});
  EXPECT_TRUE(RunHelp(kMainMenuHelpTopic, ""));
  EXPECT_EQ(WorkRow(1), std::string(78, 'a'));
  EXPECT_EQ(WorkRow(2), std::string(78, 'b'));
  EXPECT_EQ(WorkRow(3), std::string(22, 'b'));
  EXPECT_EQ(WorkRow(4), "after");
}

TEST_F(HelpPager, FileFailuresWhileReadingEndTheTopicWithTheHelpDiskBox) {
  std::vector<std::string> lines;
  // Long lines keep page two out of what the first page has already read: with line ends, 15 of
  // them take 9 * 43 + 6 * 44 = 651 bytes.
  for (int i = 1; i <= 40; ++i) lines.push_back(std::string(40, 'x') + std::to_string(i));
  PutHelpFile({{1000, lines, 41}});
  // Both limits count from zero, and -1 sets no failure: 5 lets five reads through and fails the
  // sixth, 1 lets only the first open succeed.
  struct Case { const char* what; int failOpensFrom, failReadsFrom; const char* keys; };
  // The index takes three reads and the first page two more; page two needs
  // a sixth. PgUp opens the file a second time.
  const Case cases[] = {
      {"a read of the text", -1, 5, "PgDn"},
      {"reopening for PgUp", 1, -1, "PgDn PgUp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh starts the counts of opens and reads again, so it must come before the limits are set;
    // without it the second case would fail at its first open.
    auto run = [&](const std::string& keys) {
      Fresh();
      files_->failOpensFrom = c.failOpensFrom;
      files_->failReadsFrom = c.failReadsFrom;
      DrawCallingScreen();
      Keys(keys);
      return Help(kMainMenuHelpTopic);
    };
    // Without keys the first page must still show, which proves that the failure comes from the
    // key typed later and not from opening the topic.
    EXPECT_TRUE(run(""));
    EXPECT_EQ(WorkRow(1), lines[0]);
    EXPECT_TRUE(run(c.keys));
    EXPECT_EQ(ScreenText(13, 29, 25), "Help File Cannot Be Found");
    EXPECT_EQ(files_->openNow, 0);
    // Retrying with the file still failing asks again; F10 leaves help.
    Fresh();
    files_->failOpensFrom = c.failOpensFrom;
    files_->failReadsFrom = c.failReadsFrom;
    DrawCallingScreen();
    // Taken before Help draws, so that the last comparison shows the caller's screen put back
    // after two failures, the first and the one after F2.
    const std::vector<Cell> before = Cells();
    Keys(std::string(c.keys) + " F2 F10");
    EXPECT_FALSE(Help(kMainMenuHelpTopic));
    EXPECT_EQ(CellChanges(before, Cells()), "");
    EXPECT_EQ(files_->openNow, 0);
  }
}

}  // namespace
