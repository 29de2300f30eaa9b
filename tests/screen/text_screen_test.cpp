/*
 * Exercises the text-mode screen layer through what it leaves behind: character cells and their
 * attributes, the cursor, and the globals gTextScreen, gColors and gConfig. A test typically
 * selects a region, moves the cursor relative to it, sets colours, writes, and reads the screen
 * back. The region has to be selected first, because it decides where text wraps, what scrolls and
 * where the cursor homes. Presets and cursor positions are given here from 1, while CurrentRegion
 * holds its corners from 0. Parameterised suites cover the attribute byte, the region presets and
 * the colour scheme modes.
 */
#include <gtest/gtest.h>

#include <string>

#include "case_names.h"
#include "files/configuration.h"
#include "support/headless_test.h"
#include "screen/color_scheme.h"
#include "screen/text_screen.h"

namespace {

class TextScreenTest : public HeadlessTest {
 protected:
  // Returns the row first, the opposite order to MoveCursor, which takes the column first.
  std::pair<int, int> Cursor() {
    int row = 0, col = 0;
    ReadCursor(row, col);
    return {row + 1, col + 1};  // 1-based screen position
  }
};

// A foreground of 16 or more sets the attribute's top bit, the background goes into bits 4 to 6,
// and the foreground's low four bits stay at the bottom. For 16 + 14 on 1 that is 0x80 + 0x10 +
// 0x0E = 0x9E.
struct ColorCase {
  int fg, bg;
  uint8_t attr;
};

void PrintTo(const ColorCase& c, std::ostream* os) { *os << "foreground " << c.fg << " background " << c.bg; }

class SetColorsTest : public TextScreenTest, public ::testing::WithParamInterface<ColorCase> {};

TEST_P(SetColorsTest, BuildsAttributeForBothOutputs) {
  const ColorCase c = GetParam();
  SetColors(c.fg, c.bg);
  // SetColors has to set both: the console line test below shows WriteConsoleLine drawing with
  // ConsoleAttribute even when CurrentAttribute differs.
  EXPECT_EQ(gTextScreen.CurrentAttribute, c.attr);
  EXPECT_EQ(gTextScreen.ConsoleAttribute, c.attr);
}

INSTANTIATE_TEST_SUITE_P(Values, SetColorsTest,
                         ::testing::Values(ColorCase{16 + 14, 1, 0x9E}, ColorCase{0, 7, 0x70},
                                           ColorCase{14, 1, 0x1E}, ColorCase{7, 0, 0x07},
                                           ColorCase{15, 1, 0x1F}, ColorCase{23, 0, 0x87},
                                           ColorCase{31, 7, 0xFF}, ColorCase{12, 4, 0x4C}),
                         CaseName());

TEST_F(TextScreenTest, NamedColourSetsReadTheSchemeWhenCalled) {
  SetColorsReverse();
  EXPECT_EQ(gTextScreen.CurrentAttribute, 0x70);
  SetColorsNormal();
  EXPECT_EQ(gTextScreen.CurrentAttribute, 0x1E);
  // The scheme changes between two calls, so 10 on 2, 0x2A, comes out only if SetColorsHighlight
  // reads gColors afresh.
  gColors.HighlightColor = 10;
  gColors.BackgroundColor = 2;
  SetColorsHighlight();
  EXPECT_EQ(gTextScreen.CurrentAttribute, 0x2A);
}

struct RegionCase {
  RegionNumber number;
  int left, top, right, bottom;  // 1-based
};

void PrintTo(const RegionCase& c, std::ostream* os) { *os << "region " << c.number; }

class SelectRegionTest : public TextScreenTest, public ::testing::WithParamInterface<RegionCase> {};

TEST_P(SelectRegionTest, SetsCornersAndHomesCursor) {
  const RegionCase c = GetParam();
  // Moves the cursor elsewhere first, so the homing check cannot pass on a position left from
  // before.
  MoveCursor(30, 30);
  SelectRegion(c.number);
  // WorkRegion's corners 2, 7, 79, 21 are stored as 1, 6, 78, 20.
  const Region want{static_cast<uint16_t>(c.left - 1), static_cast<uint16_t>(c.top - 1),
                    static_cast<uint16_t>(c.right - 1), static_cast<uint16_t>(c.bottom - 1)};
  EXPECT_EQ(gTextScreen.CurrentRegion, want);
  EXPECT_EQ(Cursor(), std::make_pair(c.top, c.left));
}

INSTANTIATE_TEST_SUITE_P(Presets, SelectRegionTest,
                         ::testing::Values(RegionCase{StatusRegion, 42, 4, 79, 5},
                                           RegionCase{PromptRegion, 42, 2, 79, 3},
                                           RegionCase{ModelLineRegion, 2, 3, 40, 4},
                                           RegionCase{PathRegion, 2, 4, 40, 5},
                                           RegionCase{KeyBarRegion, 1, 23, 80, 25},
                                           RegionCase{WorkRegion, 2, 7, 79, 21},
                                           RegionCase{WholeScreenRegion, 1, 1, 80, 25}),
                         CaseName());

TEST_F(TextScreenTest, UnknownRegionNumberChangesNothing) {
  SelectRegion(WorkRegion);
  MoveCursor(5, 5);
  // Numbers without a preset must leave both region and cursor alone. The cursor stays where
  // MoveCursor(5, 5) put it: row 7 + 4 = 11, column 2 + 4 = 6.
  for (int n : {0, 5, 6, 7, 11, -1}) {
    SelectRegion(static_cast<RegionNumber>(n));
    EXPECT_EQ(gTextScreen.CurrentRegion, (Region{1, 6, 78, 20})) << n;
    EXPECT_EQ(Cursor(), std::make_pair(11, 6)) << n;
  }
}

TEST_F(TextScreenTest, CursorMovesRelativeToRegionWithoutClipping) {
  SelectRegion(WorkRegion);
  MoveCursor(1, 1);
  EXPECT_EQ(Cursor(), std::make_pair(7, 2));
  MoveCursor(2, 16);  // the popup strip row lies below the region
  EXPECT_EQ(Cursor(), std::make_pair(22, 3));
  SetRegionCorners(20, 11, 61, 17);
  EXPECT_EQ(Cursor(), std::make_pair(22, 3));  // corners alone do not move it
}

TEST_F(TextScreenTest, EmptyTextLeavesCursor) {
  SelectRegion(WorkRegion);
  MoveCursor(4, 3);
  WriteText("");
  EXPECT_EQ(Cursor(), std::make_pair(9, 5));
}

TEST_F(TextScreenTest, LongTextIsCutToEightyCharacters) {
  SelectRegion(WholeScreenRegion);
  // The cut comes before the output, so the Bs are dropped instead of wrapping. The 80 As fill row
  // 1 exactly, and the cursor goes on to row 2.
  WriteText(std::string(80, 'A') + std::string(20, 'B'));
  EXPECT_EQ(RowText(1), std::string(80, 'A'));
  EXPECT_EQ(RowText(2), std::string(80, ' '));
  EXPECT_EQ(Cursor(), std::make_pair(2, 1));
}

TEST_F(TextScreenTest, WrapsAtRightEdgeAboveBottom) {
  SelectRegion(WorkRegion);
  // Column 77 of the region is screen column 78, which leaves two cells up to the right edge at
  // 79. The C wraps to the region's own left edge, column 2.
  MoveCursor(77, 1);
  WriteText("ABC");
  EXPECT_EQ(ScreenText(7, 78, 2), "AB");
  EXPECT_EQ(CharAt(7, 80), ' ');  // the frame column is not touched
  EXPECT_EQ(CharAt(8, 2), 'C');
  EXPECT_EQ(Cursor(), std::make_pair(8, 3));
}

TEST_F(TextScreenTest, LastCellOfBottomRowScrollsRegionInCurrentAttribute) {
  SelectRegion(WholeScreenRegion);
  // Gives the surroundings attribute 0x07, so the checks outside the region can tell whether the
  // scroll spread beyond it.
  SetColors(7, 0);
  ClearRegion();
  SelectRegion(StatusRegion);
  SetColors(14, 1);
  WriteText("first line");
  MoveCursor(1, 2);
  SetColors(15, 4);
  // The region is 38 columns wide, 42 to 79, so this fills the last cell and scrolls at once. The
  // x row moves up over the first line, and the new blank row takes 15 on 4, 0x4F.
  WriteText(std::string(38, 'x'));
  EXPECT_EQ(ScreenText(4, 42, 38), std::string(38, 'x'));
  EXPECT_EQ(ScreenText(5, 42, 38), std::string(38, ' '));
  EXPECT_EQ(AttrAt(5, 42), 0x4F);
  EXPECT_EQ(AttrAt(5, 79), 0x4F);
  EXPECT_EQ(AttrAt(5, 80), 0x07);  // outside the region
  EXPECT_EQ(AttrAt(3, 50), 0x07);
  EXPECT_EQ(Cursor(), std::make_pair(5, 42));
}

TEST_F(TextScreenTest, ControlCodesAreWrittenAsGlyphs) {
  SelectRegion(WholeScreenRegion);
  // The explicit length keeps the zero byte and the C behind it; the literal alone would end at B.
  // Each of the nine bytes takes one cell.
  WriteText(std::string("A\r\n\x07\x08\tB\0C", 9));
  EXPECT_EQ(ScreenText(1, 1, 9), std::string("A\r\n\x07\x08\tB\0C", 9));
  EXPECT_EQ(Cursor(), std::make_pair(1, 10));
}

TEST_F(TextScreenTest, CursorOutsideRegionMovesRightWithoutScrolling) {
  SelectRegion(WorkRegion);
  MoveCursor(1, 15);
  WriteText("keep");
  SelectRegion(WorkRegion);
  MoveCursor(2, 16);
  // The cursor is one row below the region, where the wrap and scroll rules do not apply. The text
  // runs on from column 3 to 7, and row 21 stays where it is.
  WriteText("strip");
  EXPECT_EQ(ScreenText(21, 2, 4), "keep");
  EXPECT_EQ(ScreenText(22, 3, 5), "strip");
  EXPECT_EQ(Cursor(), std::make_pair(22, 8));
}

TEST_F(TextScreenTest, WriteTextLineGoesToNextLineAndScrollsAtBottom) {
  SelectRegion(PromptRegion);
  WriteTextLine("one");
  EXPECT_EQ(Cursor(), std::make_pair(3, 42));
  // This line starts on the region's last row, so ending it scrolls: "two" moves up over "one".
  WriteTextLine("two");
  EXPECT_EQ(ScreenText(2, 42, 3), "two");
  EXPECT_EQ(ScreenText(3, 42, 3), "   ");
  EXPECT_EQ(Cursor(), std::make_pair(3, 42));
}

TEST_F(TextScreenTest, CornerCharFillsLastCellOfKeyBarWithoutScrolling) {
  SelectRegion(KeyBarRegion);
  WriteText(std::string(80, 'H'));
  WriteText(std::string(80, 'M'));
  MoveCursor(1, 3);
  // One character short on purpose: an 80th from WriteText would fill the last cell and scroll the
  // bar. WriteCornerChar fills that cell and leaves the cursor on it.
  WriteText(std::string(79, 'L'));
  WriteCornerChar('S');
  EXPECT_EQ(RowText(23), std::string(80, 'H'));
  EXPECT_EQ(RowText(24), std::string(80, 'M'));
  EXPECT_EQ(RowText(25), std::string(79, 'L') + "S");
  EXPECT_EQ(Cursor(), std::make_pair(25, 80));
}

TEST_F(TextScreenTest, ZeroTerminatedTextStopsAtZeroOrLineFeedAndIsNotCut) {
  SelectRegion(WholeScreenRegion);
  const std::string longText(100, 'z');
  WriteZText(longText.c_str());
  EXPECT_EQ(RowText(1), std::string(80, 'z'));
  EXPECT_EQ(ScreenText(2, 1, 21), std::string(20, 'z') + " ");
  SelectRegion(WholeScreenRegion);
  WriteZText("ab\ncd");
  // The line feed ends the text and is not drawn, so the third cell still holds a z from the first
  // write.
  EXPECT_EQ(ScreenText(1, 1, 3), "abz");
}

TEST_F(TextScreenTest, ConsoleLineUsesConsoleAttributeAndStartsNextScreenLine) {
  SelectRegion(ModelLineRegion);
  SetColors(11, 1);
  gTextScreen.CurrentAttribute = 0x07;  // put back by a drawing routine
  MoveCursor(16, 1);
  WriteConsoleLine("XY");
  EXPECT_EQ(ScreenText(3, 17, 2), "XY");
  EXPECT_EQ(AttrAt(3, 17), 0x1B);
  // The next line starts at screen column 1, not at the region's left edge, column 2.
  EXPECT_EQ(Cursor(), std::make_pair(4, 1));
}

TEST_F(TextScreenTest, ConsoleLineOnLastRowScrollsScreen) {
  SelectRegion(WholeScreenRegion);
  WriteText("top");
  MoveCursor(1, 25);
  WriteConsoleLine("end");
  EXPECT_EQ(ScreenText(24, 1, 3), "end");
  EXPECT_EQ(ScreenText(25, 1, 3), "   ");
  EXPECT_EQ(Cursor(), std::make_pair(25, 1));
}

TEST_F(TextScreenTest, ClearRegionBlanksOnlyRegionAndHomesCursor) {
  SelectRegion(WholeScreenRegion);
  SetColors(7, 0);
  // The last row gets 79 characters, since an 80th would scroll the whole screen.
  for (int row = 0; row < 25; ++row) WriteText(std::string(row == 24 ? 79 : 80, '#'));
  SelectRegion(WorkRegion);
  SetColors(14, 1);
  MoveCursor(10, 10);
  ClearRegion();
  EXPECT_EQ(Cursor(), std::make_pair(7, 2));
  EXPECT_EQ(ScreenText(7, 1, 80), "#" + std::string(78, ' ') + "#");
  EXPECT_EQ(ScreenText(21, 1, 80), "#" + std::string(78, ' ') + "#");
  EXPECT_EQ(RowText(6), std::string(80, '#'));
  EXPECT_EQ(RowText(22), std::string(80, '#'));
  EXPECT_EQ(AttrAt(15, 40), 0x1E);
}

// Modes 0 and 1 choose the scheme by display, 3 forces monochrome and 4 colour, whatever the
// display. Modes 0 and 2 apply the configuration defaults, and 2 leaves the colours alone. The
// out-of-range 5 and -1 change nothing.
struct SchemeCase {
  int mode;
  bool mono;
  const ColorScheme* scheme;  // nullptr: colours untouched
  bool defaults;              // configuration defaults applied
};

void PrintTo(const SchemeCase& c, std::ostream* os) {
  *os << "mode " << (c.mode < 0 ? "minus " : "") << (c.mode < 0 ? -c.mode : c.mode)
      << (c.mono ? " monochrome display" : " colour display");
}

class ChooseColorSchemeTest : public TextScreenTest, public ::testing::WithParamInterface<SchemeCase> {};

TEST_P(ChooseColorSchemeTest, LoadsSchemeAndDefaults) {
  const SchemeCase c = GetParam();
  World().SetMonochrome(c.mono);
  // Known starting colours show whether a mode left gColors untouched. Port 2 does the same for
  // the configuration, whose default is 1.
  const ColorScheme sentinel{1, 2, 3, 4, 5, 6, 7, 0};
  gColors = sentinel;
  gConfig.RadioPort = 2;
  ChooseColorScheme(c.mode);
  const ColorScheme& want = c.scheme ? *c.scheme : sentinel;
  const auto bytes = [](const ColorScheme& s) {
    return std::vector<int>{s.StatusColor, s.AccentColor, s.NormalColor,     s.LabelColor,
                            s.PromptColor, s.HighlightColor, s.FrameColor, s.BackgroundColor};
  };
  EXPECT_EQ(bytes(gColors), bytes(want));
  EXPECT_EQ(gConfig.RadioPort, c.defaults ? 1 : 2);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ChooseColorSchemeTest,
    ::testing::Values(SchemeCase{0, false, &kColourScheme, true}, SchemeCase{0, true, &kMonochromeScheme, true},
                      SchemeCase{1, false, &kColourScheme, false}, SchemeCase{1, true, &kMonochromeScheme, false},
                      SchemeCase{2, true, nullptr, true}, SchemeCase{3, false, &kMonochromeScheme, false},
                      SchemeCase{4, true, &kColourScheme, false}, SchemeCase{5, true, nullptr, false},
                      SchemeCase{-1, false, nullptr, false}),
    CaseName());

TEST_F(TextScreenTest, MonochromeSchemeValues) {
  World().SetMonochrome(true);
  ChooseColorScheme(1);
  EXPECT_EQ((std::vector<int>{gColors.StatusColor, gColors.AccentColor, gColors.NormalColor, gColors.LabelColor,
                              gColors.PromptColor, gColors.HighlightColor, gColors.FrameColor,
                              gColors.BackgroundColor}),
            (std::vector<int>{7, 12, 7, 15, 15, 15, 15, 0}));
}

TEST_F(TextScreenTest, CursorShapeFollowsVisibilityAndDisplay) {
  struct Case {
    bool visible, mono;
    uint8_t start, end;
  };
  // Hiding gives 32 and 0 on either display; only the visible shape depends on it, 11 to 12 on
  // monochrome and 6 to 7 on colour.
  for (const Case c : {Case{false, false, 32, 0}, Case{false, true, 32, 0}, Case{true, true, 11, 12},
                       Case{true, false, 6, 7}}) {
    World().SetMonochrome(c.mono);
    SetCursorVisible(c.visible);
    EXPECT_EQ(World().Video().CursorStart(), c.start) << c.visible << c.mono;
    EXPECT_EQ(World().Video().CursorEnd(), c.end) << c.visible << c.mono;
    EXPECT_EQ(World().Video().CursorVisible(), c.visible);
  }
}

TEST_F(TextScreenTest, BorderTakesBackgroundOfCurrentAttribute) {
  // The border is bits 4 to 6 of the attribute with the top bit dropped, so 0xF0 gives 7 and not
  // 15.
  for (const auto& [attr, border] : {std::pair<uint8_t, uint8_t>{0x1E, 1}, {0xF0, 7}, {0x70, 7}, {0x0F, 0}}) {
    gTextScreen.CurrentAttribute = attr;
    SetBorderColor();
    EXPECT_EQ(World().Video().Border(), border) << int(attr);
  }
}

}  // namespace
