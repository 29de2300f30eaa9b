/*
 * Draws the console's frame, key bars, menu pages, path and model line on a headless screen and
 * compares the cells, colours and cursor with what is expected. The drawing calls share global
 * state: the selected region, the current attribute, the last key and the screen path, so the base
 * fixture starts each test from a cleared screen. A second fixture adds small key-reading screens
 * that call EnterScreen and LeaveScreen around their loop, to show how a key and a path travel
 * through nested screens. RowText, CharAt, AttrAt and ScreenText count rows and columns from 1,
 * while the video memory and the regions count from 0.
 */
#include <gtest/gtest.h>

#include <string>

#include "case_names.h"
#include "files/model_info.h"
#include "screen/color_scheme.h"
#include "screen/keyboard.h"
#include "screen/text_screen.h"
#include "support/headless_test.h"
#include "ui/menu_bar_numbers.h"
#include "ui/menu_bars.h"
#include "ui/status_prompt.h"

namespace {

class MenuBarsTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    // ClearRegion blanks only the selected region in the current colours, so the whole screen and
    // the normal colours have to be chosen first.
    SelectRegion(WholeScreenRegion);
    SetColorsNormal();
    ClearRegion();
  }
  static std::string Padded(std::string_view s, size_t width = 80) {
    // The text must not be longer than the width: the subtraction is unsigned and would wrap to a
    // huge count.
    return std::string(s) + std::string(width - s.size(), ' ');
  }
  void ExpectWorkAreaSelected() {
    // Left, top, right and bottom, counted from 0 and inclusive: rows 7 to 21 and columns 2 to 79
    // as RowText counts them. The cursor stands in the top left cell.
    EXPECT_EQ(gTextScreen.CurrentRegion, (Region{1, 6, 78, 20}));
    EXPECT_EQ(World().Video().CursorRow(), 6);
    EXPECT_EQ(World().Video().CursorCol(), 1);
  }
};

TEST_F(MenuBarsTest, FrameLinesJunctionsAndTitle) {
  SelectRegion(WorkRegion);
  MoveCursor(5, 5);
  WriteText("old work");
  // Put counts from 0, so this is the cell read back below as CharAt(23, 11). It has to survive,
  // which shows that the frame does not clear the key bar.
  World().Video().Put(22, 10, 'k', 0x07);  // in the key bar: not the current region
  DrawScreenFrame();
  // The corners, the junction and the two runs add up to the full row: 1 + 39 + 1 + 38 + 1 = 80.
  EXPECT_EQ(RowText(1), "\xC9" + std::string(39, '\xCD') + "\xCB" + std::string(38, '\xCD') + "\xBB");
  EXPECT_EQ(RowText(6), "\xCC" + std::string(39, '\xCD') + "\xCA" + std::string(38, '\xCD') + "\xB9");
  EXPECT_EQ(RowText(22), "\xD3" + std::string(78, '\xC4') + "\xBD");
  EXPECT_EQ(RowText(2), "\xBA" "KESTAVIN Workshop Tuner Console        \xBA" + std::string(38, ' ') + "\xBA");
  for (int row = 3; row <= 5; ++row) {
    EXPECT_EQ(RowText(row), "\xBA" + std::string(39, ' ') + "\xBA" + std::string(38, ' ') + "\xBA") << row;
  }
  for (int row = 7; row <= 21; ++row) {
    EXPECT_EQ(RowText(row), "\xBA" + std::string(78, ' ') + "\xBA") << row;
  }
  EXPECT_EQ(CharAt(23, 11), 'k');
  // In a text attribute the high digit is the background and the low one the foreground: the lines
  // are 0x1C, the title panel 0x1B and the work area 0x1E, all on background 1.
  EXPECT_EQ(AttrAt(1, 1), 0x1C);
  EXPECT_EQ(AttrAt(22, 80), 0x1C);
  EXPECT_EQ(AttrAt(2, 2), 0x1B);
  EXPECT_EQ(AttrAt(2, 40), 0x1B);
  EXPECT_EQ(AttrAt(10, 10), 0x1E) << "the work area was cleared in the normal colours";
  EXPECT_EQ(gTextScreen.CurrentRegion, (Region{0, 0, 79, 24}));
}

TEST_F(MenuBarsTest, KeyHeaderNamesStandAtTheirColumns) {
  const BarText& header = gMenuBars[1];
  ASSERT_EQ(header.size(), 80u);
  const std::pair<int, const char*> keys[] = {{2, "F1"},  {11, "F2"}, {20, "F3"}, {28, "F4"}, {36, "F5"},
                                              {44, "F6"}, {52, "F7"}, {60, "F8"}, {68, "F9"}, {76, "F10"}};
  std::string want(80, ' ');
  // The columns in the list count from 1. F10 starts at column 76 and takes 76 to 78, which leaves
  // two blanks at the end of the row.
  for (const auto& [col, name] : keys) want.replace(static_cast<size_t>(col - 1), std::string_view(name).size(), name);
  EXPECT_EQ(header.view(), want);
}

TEST_F(MenuBarsTest, UnlistedEntriesAreBlankAndLoadingUndoesChanges) {
  // Entry n is the first label row of bar n and entry n + 30 its second. So 10 and 40 are one
  // bar's two rows, while 31 and 35 are only the second rows of bars 1 and 5.
  for (int n : {10, 16, 18, 19, 20, 30, 31, 35, 40, 46, 48, 49, 50, 60}) {
    EXPECT_TRUE(gMenuBars[n].IsBlank()) << n;
  }
  // One entry with text and one blank entry are overwritten, to show that loading both restores
  // text and blanks what should be blank.
  gMenuBars[2] = "SETUP BAR";
  gMenuBars[10] = "SETUP ONLY";
  LoadMenuBars();
  EXPECT_EQ(gMenuBars[2].view().substr(0, 13), "HELP     RSSI");
  EXPECT_TRUE(gMenuBars[10].IsBlank());
}

TEST_F(MenuBarsTest, MainMenuBarPutsFinalLetterInLastCell) {
  // Foreground 2 on background 3 gives attribute 0x32. The same value is expected after the call,
  // so ShowMenuBar has to put the caller's colours back.
  SetColors(2, 3);
  ShowMenuBar(MenuBarNumber{3});
  EXPECT_EQ(RowText(23), gMenuBars[1].view());
  EXPECT_EQ(RowText(24), Padded("HELP   SERVICE            VIEW                                    SETUP    EXIT"));
  // The six letters fill columns 75 to 80, so the S is in the very last cell of the screen, where
  // ordinary teletype output would scroll the screen up.
  EXPECT_EQ(ScreenText(25, 75, 6), "TO DOS");
  EXPECT_EQ(ScreenText(25, 27, 5), "RADIO");
  EXPECT_EQ(AttrAt(25, 80), 0x70);
  EXPECT_EQ(AttrAt(23, 1), 0x70);
  EXPECT_EQ(gTextScreen.CurrentAttribute, 0x32);
  ExpectWorkAreaSelected();
}

// Every bar draws its two label rows under the header without scrolling it away.
TEST_F(MenuBarsTest, EveryBarDrawsWithoutScrolling) {
  for (int n = 1; n <= 30; ++n) {
    ShowMenuBar(MenuBarNumber{n});
    EXPECT_EQ(RowText(23), gMenuBars[1].view()) << n;
    for (int row : {24, 25}) {
      const BarText& entry = gMenuBars[row == 24 ? n : n + 30];
      std::string want = Padded(entry.view());
      // Index 79 is column 80. Bar 3 is the one bar for which the last cell is expected to hold
      // this letter whatever its table entry gives.
      if (n == 3 && row == 25) want[79] = 'S';
      EXPECT_EQ(RowText(row), want) << "bar " << n << " row " << row;
    }
  }
}

TEST_F(MenuBarsTest, BarNumberOutsideTableShowsBlankLabels) {
  for (int n : {0, 31, -4, 200}) {
    ShowMenuBar(MenuBarNumber{n});
    EXPECT_EQ(RowText(23), gMenuBars[1].view());
    // A blank text is a single zero character, not spaces, so the first column holds 0 and only
    // the other 79 are spaces.
    EXPECT_EQ(CharAt(24, 1), 0) << n;
    EXPECT_EQ(ScreenText(24, 2, 79), std::string(79, ' ')) << n;
  }
}

TEST_F(MenuBarsTest, UntitledMenuPageIsCentredAndReadsOneKey) {
  SelectRegion(WorkRegion);
  // Entry 0, the title, and entry 1 stay unset, so the page has to supply "Menu With No Name" and
  // the F1 line itself. Entry n shows on row n + 10: entry 2 on row 12 and entry 10 on row 20.
  MenuPageTable page;
  page[2] = "F2  - SERVICE Radio Alignment";
  page[10] = "F10 - EXIT";
  // Queued before the call, because ShowMenuPage waits for a key before it returns.
  Keys("F4");
  ShowMenuPage(page);
  EXPECT_EQ(ScreenText(8, 33, 17), "Menu With No Name");
  EXPECT_EQ(ScreenText(9, 32, 19), " " + std::string(17, '\xC4') + " ");
  EXPECT_EQ(ScreenText(11, 8, 12), " F1  - HELP ");
  EXPECT_EQ(ScreenText(12, 9, 29), "F2  - SERVICE Radio Alignment");
  EXPECT_EQ(ScreenText(20, 9, 10), "F10 - EXIT");
  EXPECT_EQ(ScreenText(2, 42, 29), "Select Function Key F1 - F10.");
  EXPECT_EQ(gKeyboard.CurrentKey, KeyF4);
}

TEST_F(MenuBarsTest, MenuPageDoesNotCheckTheKey) {
  SelectRegion(WorkRegion);
  MenuPageTable page;
  page[0] = "MAIN MENU!";
  // The page has no F7 entry, yet the key is handed over without a beep; judging it is left to the
  // caller.
  Keys("F7");
  ShowMenuPage(page);
  EXPECT_EQ(ScreenText(8, 36, 10), "MAIN MENU!");
  EXPECT_EQ(ScreenText(9, 36, 11), std::string(10, '\xC4') + " ");
  EXPECT_EQ(gKeyboard.CurrentKey, KeyF7);
  EXPECT_EQ(Beeps(), 0);
}

struct PathCase {
  size_t length;
  int row;  // where the path shows
  size_t shown;
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.length << " characters"; }

class ScreenPathTest : public MenuBarsTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(ScreenPathTest, ShowsTheTailOfThePath) {
  const PathCase c = GetParam();
  std::string path;
  // The letters run through the alphabet, so a tail that is off by one does not match. For length
  // 50 the 39 characters shown start at index 11, the letter 'l'.
  for (size_t i = 0; i < c.length; ++i) path.push_back(static_cast<char>('a' + i % 26));
  gMenuState.ScreenPath = std::string_view(path);
  SetColors(6, 2);
  DrawScreenPath();
  const std::string tail = path.substr(path.size() - c.shown);
  EXPECT_EQ(ScreenText(c.row, 2, 39), Padded(tail, 39));
  // The row not used must be blank, so that a shorter path leaves nothing of a longer one behind.
  EXPECT_EQ(ScreenText(c.row == 4 ? 5 : 4, 2, 39), std::string(39, ' '));
  EXPECT_EQ(AttrAt(c.row, 2), 0x1F);
  EXPECT_EQ(gTextScreen.CurrentAttribute, 0x26);
  ExpectWorkAreaSelected();
}

// The lengths stand around the change of row: 38 characters still show on row 5, 39 move to row 4,
// and beyond that only the last 39 are shown.
INSTANTIATE_TEST_SUITE_P(Lengths, ScreenPathTest,
                         ::testing::Values(PathCase{12, 5, 12}, PathCase{38, 5, 38}, PathCase{39, 4, 39},
                                           PathCase{50, 4, 39}, PathCase{255, 4, 39}),
                         CaseName());

TEST_F(MenuBarsTest, ModelLineShowsDescriptionAndNumber) {
  gModel.ModelDescription = "UHF 4W 16CH";
  gModel.ModelNumberText = "H25RKF7120AN";
  SetColors(2, 0);
  ShowModelLine();
  EXPECT_EQ(ScreenText(3, 2, 39), Padded("UHF 4W 16CH    Model: H25RKF7120AN", 39));
  EXPECT_EQ(AttrAt(3, 2), 0x1B);
  EXPECT_EQ(AttrAt(3, 30), 0x1B);
  // Unlike DrawScreenPath, this call does not bring back the caller's colours, 0x02 here, but
  // leaves the normal ones.
  EXPECT_EQ(gTextScreen.CurrentAttribute, 0x1E);
  ExpectWorkAreaSelected();
}

TEST_F(MenuBarsTest, ModelLineLongTextsStayInsideThePanel) {
  DrawScreenFrame();
  gModel.ModelDescription = "DESCRIPTION-20-CHARS";
  gModel.ModelNumberText = "NUMBER-17-CHARS-X";
  ShowModelLine();
  // The description is cut to 15 characters, and "Model: " with the 17 of the number takes 24,
  // which fills the 39 columns exactly. One more would overwrite the border at column 41.
  EXPECT_EQ(ScreenText(3, 2, 39), "DESCRIPTION-20-Model: NUMBER-17-CHARS-X");
  EXPECT_EQ(ScreenText(4, 2, 39), std::string(39, ' '));
  EXPECT_EQ(CharAt(3, 41), 0xBA);
}

class NestedScreenTest : public MenuBarsTest {
 protected:
  void SetUp() override {
    MenuBarsTest::SetUp();
    DrawScreenFrame();
    gMenuState.ScreenPath = BlankText<255>();
  }
  // A screen that reads keys until it is to be left; inner, when given, runs
  // on F2 as a screen nested in this one.
  void RunScreen(const char* title, MenuBarNumber ownBar, MenuBarNumber callerBar, void (NestedScreenTest::*inner)() = nullptr) {
    PathText saved;
    EnterScreen(saved, title, ownBar);
    // LeaveScreen decides how far the leaving goes: with an escape pending KeyLeave survives it
    // and ends the caller's loop too, otherwise the key is cleared and the caller reads on.
    while (gKeyboard.CurrentKey != KeyLeave) {
      ReadKeyCode(gKeyboard.CurrentKey, 7);
      if (gKeyboard.CurrentKey == KeyF2 && inner != nullptr) {
        (this->*inner)();
      } else if (gKeyboard.CurrentKey == KeyF10 || gKeyboard.CurrentKey == KeyEscape) {
        EndScreen();
      }
      // KeyLeave has to stay for the loop condition; any other key is used up here so that it is
      // not acted on twice.
      if (gKeyboard.CurrentKey != KeyLeave) gKeyboard.CurrentKey = KeyNone;
      log_ += std::string(title) + ";";
    }
    LeaveScreen(saved, callerBar);
  }
  void Inner() { RunScreen(":INNER", MenuBarNumber{9}, MenuBarNumber{6}); }
  void Outer() { RunScreen(":OUTER", MenuBarNumber{6}, MenuBarNumber{3}, &NestedScreenTest::Inner); }
  std::string log_;
};

TEST_F(NestedScreenTest, EnterExtendsPathShowsBarAndClearsStatus) {
  ShowStatus(Blink::No, ClearAfter::No, StatusNumber{7});
  gMessageLines.PromptLine1 = "keep";
  PathText saved;
  EnterScreen(saved, ":BW PROG", MenuBarNumber{15});
  EXPECT_EQ(saved, BlankText<64>());
  // The length is given because the text starts with a zero character; without it the string would
  // end before its first letter.
  EXPECT_EQ(gMenuState.ScreenPath.view(), std::string("\0:BW PROG", 9));
  EXPECT_EQ(ScreenText(5, 2, 10), std::string("\0:BW PROG ", 10));
  EXPECT_EQ(ScreenText(24, 57, 7), "PROGRAM");
  EXPECT_EQ(ScreenText(4, 42, 38), std::string(38, ' '));
  EXPECT_TRUE(gMessageLines.StatusLine1.empty());
  EXPECT_EQ(gMessageLines.PromptLine1, "keep");
  // A number that no message has, so the next ShowStatus sees a change and draws, even for status
  // 0.
  EXPECT_EQ(gMessageLines.LastStatusNumber, -9999);
  EXPECT_EQ(gKeyboard.CurrentKey, KeyNone);
  EXPECT_FALSE(gMenuState.EscapePending);
  EXPECT_EQ(gTextScreen.CurrentAttribute, 0x1E);
  ExpectWorkAreaSelected();

  World().Video().Put(3, 41, '#', 0x07);
  ShowStatus(Blink::No, ClearAfter::No, kNoStatus);
  EXPECT_EQ(CharAt(4, 42), ' ') << "the first status after entering draws, even 0";
}

TEST_F(NestedScreenTest, LeaveRestoresPathBarAndClearsMessageLines) {
  PathText saved;
  EnterScreen(saved, ":RSSI", MenuBarNumber{9});
  ShowStatus(Blink::No, ClearAfter::No, StatusNumber{12});
  ShowPrompt(PromptNumber{6});
  LeaveScreen(saved, MenuBarNumber{2});
  EXPECT_EQ(gMenuState.ScreenPath, BlankText<255>());
  EXPECT_EQ(ScreenText(5, 2, 6), std::string("\0     ", 6));
  EXPECT_EQ(ScreenText(24, 10, 4), "RSSI");
  EXPECT_EQ(ScreenText(2, 42, 38), std::string(38, ' '));
  EXPECT_EQ(ScreenText(4, 42, 38), std::string(38, ' '));
  EXPECT_TRUE(gMessageLines.PromptLine1.empty());
  EXPECT_EQ(gKeyboard.CurrentKey, KeyNone);
  ExpectWorkAreaSelected();
}

TEST_F(NestedScreenTest, LongCallerPathComesBackWhole) {
  const std::string path = std::string(1, '\0') + ":SERVICE:ALIGNMENT MENU:LOW PORT MODULATION";
  // The path is 44 characters, more than the 39 the screen shows, so restoring from the visible
  // part would lose its beginning.
  ASSERT_GT(path.size(), 40u);
  gMenuState.ScreenPath = std::string_view(path);
  DrawScreenPath();
  const std::string before = ScreenText(4, 2, 39) + ScreenText(5, 2, 39);
  PathText saved;
  EnterScreen(saved, ":HELP", MenuBarNumber{5});
  LeaveScreen(saved, MenuBarNumber{2});
  EXPECT_EQ(gMenuState.ScreenPath.view(), path);
  EXPECT_EQ(ScreenText(4, 2, 39) + ScreenText(5, 2, 39), before);
}

TEST_F(NestedScreenTest, EscapeTwoLevelsDeepUnwindsToTheMainMenu) {
  // F2 opens the inner screen and Esc ends it with KeyLeave. That key is still set when the outer
  // loop tests it, so both screens close on one Esc and each logs one pass.
  Keys("F2 Esc");
  Outer();
  EXPECT_EQ(log_, ":INNER;:OUTER;");
  EXPECT_EQ(gKeyboard.CurrentKey, KeyLeave);
  EXPECT_TRUE(gMenuState.EscapePending);
  EXPECT_EQ(gMenuState.ScreenPath, BlankText<255>());
  EXPECT_EQ(ScreenText(25, 75, 6), "TO DOS") << "the main menu's bar is back";
}

TEST_F(NestedScreenTest, LeavingInnerScreenWithF10ReturnsToOuterScreen) {
  // The first F10 ends only the inner screen. The outer one then logs three passes: the F2 that
  // opened the inner screen, Up, and its own F10.
  Keys("F2 F10 Up F10");
  Outer();
  EXPECT_EQ(log_, ":INNER;:OUTER;:OUTER;:OUTER;");
  EXPECT_EQ(gKeyboard.CurrentKey, KeyNone);
  EXPECT_FALSE(gMenuState.EscapePending);
}

TEST_F(NestedScreenTest, InnerPathAndBarWhileNested) {
  Keys("F2");
  // The script runs out while the inner screen waits for a key, so neither LeaveScreen has run and
  // the nested path and bar can be seen.
  EXPECT_TRUE(RunUntilScriptEnds([this] { Outer(); }));
  EXPECT_EQ(gMenuState.ScreenPath.view(), std::string("\0:OUTER:INNER", 13));
  EXPECT_EQ(ScreenText(24, 10, 2), "TX");
}

TEST_F(NestedScreenTest, EndScreenOnOtherKeysDoesNotNoteEscape) {
  for (const KeyCode key : {KeyF10, KeyEnter, KeyNone}) {
    // Reset on each pass, since EndScreen only ever seems to raise this flag here and an earlier
    // value would hide a change.
    gMenuState.EscapePending = false;
    gKeyboard.CurrentKey = key;
    EndScreen();
    EXPECT_EQ(gKeyboard.CurrentKey, KeyLeave);
    EXPECT_FALSE(gMenuState.EscapePending) << int(key);
  }
  gKeyboard.CurrentKey = KeyEscape;
  EndScreen();
  EXPECT_TRUE(gMenuState.EscapePending);
}

}  // namespace
