/*
 * Opens popup boxes and saved windows over a screen full of varied text and checks the drawing,
 * the keys taken and the restoring. A popup saves the cells it covers, shows its lines, key strip
 * and prompt, waits for a key that its type allows, then puts the cells back and returns the key.
 * Tests of the drawing let the key script run out so that the box stays on the screen, while tests
 * of the closing compare snapshots of the video memory. Popups and help windows save into separate
 * slots, so one can lie over the other as long as the upper one is closed first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_names.h"
#include "screen/color_scheme.h"
#include "screen/keyboard.h"
#include "screen/text_screen.h"
#include "support/headless_test.h"
#include "ui/menu_bars.h"
#include "ui/popups.h"
#include "ui/status_prompt.h"

namespace {

class PopupsTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    SelectRegion(WholeScreenRegion);
    SetColorsNormal();
    ClearRegion();
    DrawScreenFrame();
    ShowMenuBar(MenuBarNumber{3});
    ShowPrompt(PromptNumber{8});
    // Without this the status could count as already shown, and the empty status line would not be
    // drawn.
    gMessageLines.LastStatusNumber = -9999;
    ShowStatus(Blink::No, ClearAfter::No, kNoStatus);
    // Work-area text in several attributes, so that a restore shows its faults.
    for (int row = 1; row <= 15; ++row) {
      // Colours differ from row to row, so cells put back in the wrong row or with the wrong
      // attribute show up in a comparison.
      SetColors(row % 16, row % 8);
      MoveCursor(1, row);
      std::string line;
      // The codes run from 33 to 232 and never give a space, so a space in these rows means that
      // something blanked the cell.
      for (int col = 0; col < 78; ++col) line.push_back(static_cast<char>(33 + (row * 7 + col) % 200));
      WriteText(line);
    }
    SelectRegion(WorkRegion);
    SetColorsNormal();
  }
  std::vector<Cell> Snapshot() {
    std::vector<Cell> cells;
    for (int row = 0; row < 25; ++row) {
      // Row by row, so cell i belongs to row i / 80 and column i % 80; Differences and the
      // capacity test rely on this order.
      for (int col = 0; col < 80; ++col) cells.push_back(World().Video().Get(row, col));
    }
    return cells;
  }
  // The cells that differ, as "row,col" (1-based).
  static std::string Differences(const std::vector<Cell>& a, const std::vector<Cell>& b) {
    std::string out;
    for (size_t i = 0; i < a.size(); ++i) {
      // Index 80 comes out as "2,1", the first cell of the second row.
      if (!(a[i] == b[i])) out += std::to_string(i / 80 + 1) + "," + std::to_string(i % 80 + 1) + " ";
    }
    return out;
  }
  void ExpectWorkAreaSelected() {
    EXPECT_EQ(gTextScreen.CurrentRegion, (Region{1, 6, 78, 20}));
    EXPECT_EQ(World().Video().CursorRow(), 6);
    EXPECT_EQ(World().Video().CursorCol(), 1);
  }
  // Shows a box and stops while it waits for a key.
  void ShowWaiting(const LineText& l1, const LineText& l2, const LineText& l3, const LineText& l4, PopupType type) {
    // True means that the call was still waiting for a key when the script ran out, so the box has
    // not been closed or restored.
    EXPECT_TRUE(RunUntilScriptEnds([&] { ShowPopup(l1, l2, l3, l4, type); }));
  }
  // Columns 21 to 60, which lie between the side borders at 20 and 61.
  std::string Inside(int row) { return ScreenText(row, 21, 40); }
};

struct SizeCase {
  const char* lines[4];
  int bottomBorderRow;
  std::vector<std::pair<int, std::string>> texts;  // row, centred text
};

void PrintTo(const SizeCase& c, std::ostream* os) {
  for (int i = 0; i < 4; ++i) *os << (i > 0 ? " " : "") << (*c.lines[i] == '\0' ? "blank" : std::string(c.lines[i]).substr(0, 12));
}

class PopupSizeTest : public PopupsTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(PopupSizeTest, BoxGrowsWithItsLastLine) {
  const SizeCase& c = GetParam();
  ShowWaiting(c.lines[0], c.lines[1], c.lines[2], c.lines[3], PopupContinue);
  const int bottom = c.bottomBorderRow;
  EXPECT_EQ(ScreenText(11, 20, 42), "\xDA" + std::string(40, '\xC4') + "\xBF");
  // Only the ends of the bottom border are compared, because the second row of the key strip lies
  // over its middle.
  EXPECT_EQ(ScreenText(bottom, 20, 2), "\xC0\xC4");
  EXPECT_EQ(ScreenText(bottom, 60, 2), "\xC4\xD9");
  for (int row = 12; row < bottom; ++row) {
    EXPECT_EQ(CharAt(row, 20), 0xB3) << row;
    EXPECT_EQ(CharAt(row, 61), 0xB3) << row;
    EXPECT_EQ(AttrAt(row, 20), 0x1F) << row;
  }
  EXPECT_NE(CharAt(bottom + 1, 20), 0xB3) << "nothing below the box is drawn";
  // One entry for each row from 12 to bottom - 2, all blank at first. A bottom border on row 17
  // gives 4 entries, and row 13 is entry 1.
  std::vector<std::string> want(static_cast<size_t>(bottom - 13), std::string(40, ' '));
  for (const auto& [row, text] : c.texts) {
    // Centring rounds half the length down: "Time Out Timer Expired." has 23 characters, so it
    // starts at 20 - 11 = 9, which is screen column 30.
    want[static_cast<size_t>(row - 12)].replace(static_cast<size_t>(20 - text.size() / 2), text.size(), text);
  }
  for (int row = 12; row < bottom - 1; ++row) {
    EXPECT_EQ(Inside(row), want[static_cast<size_t>(row - 12)]) << row;
    EXPECT_EQ(AttrAt(row, 40), 0x4F) << row;
  }
  EXPECT_EQ(ScreenText(bottom - 1, 21, 40), " " + std::string("                  F2                  ") + " ");
  EXPECT_EQ(ScreenText(bottom, 22, 38), "               CONTINUE               ");
  EXPECT_EQ(AttrAt(bottom - 1, 22), 0x70);
  EXPECT_EQ(AttrAt(bottom, 59), 0x70);
  EXPECT_EQ(AttrAt(bottom - 1, 21), 0x4F);
}

// The last line that is not blank sets the height: up to two lines put the bottom border on row
// 17, a third on 18 and a fourth on 19. Blank lines above the last one keep their row. In the
// final case a text of 45 characters is cut to 40.
INSTANTIATE_TEST_SUITE_P(
    Lines, PopupSizeTest,
    ::testing::Values(SizeCase{{"A", "B", "", ""}, 17, {{13, "A"}, {14, "B"}}},
                      SizeCase{{"", "", "", ""}, 17, {}},
                      SizeCase{{"Time Out Timer Expired.", "", "Radio Dekeyed,", ""},
                               18,
                               {{13, "Time Out Timer Expired."}, {15, "Radio Dekeyed,"}}},
                      SizeCase{{"", "", "", "last"}, 19, {{16, "last"}}},
                      SizeCase{{"one", "two", "three", "four"},
                               19,
                               {{13, "one"}, {14, "two"}, {15, "three"}, {16, "four"}}},
                      SizeCase{{"0123456789012345678901234567890123456789ABCDE", "x", "", ""},
                               17,
                               {{13, "0123456789012345678901234567890123456789"}, {14, "x"}}}),
    CaseName());

TEST_F(PopupsTest, TimeoutPopupUsesEntry39) {
  EXPECT_TRUE(RunUntilScriptEnds([] { ShowTimeoutPopup(); }));
  EXPECT_EQ(ScreenText(13, 30, 23), "Time Out Timer Expired.");
  EXPECT_EQ(Inside(14), std::string(40, ' '));
  EXPECT_EQ(ScreenText(15, 34, 14), "Radio Dekeyed,");
  EXPECT_EQ(ScreenText(17, 22, 38), "                  F2                  ");
  EXPECT_EQ(ScreenText(18, 22, 38), "               CONTINUE               ");
}

struct ChoiceCase {
  PopupType type;
  const char* prompt1;
  const char* prompt2;
  const char* strip1;
  const char* strip2;
};

// A popup type as a name: "type minus 1" for -1.
std::string PopupTypeName(int type) { return type < 0 ? "type minus " + std::to_string(-type) : "type " + std::to_string(type); }

void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << PopupTypeName(c.type); }

class PopupChoiceTest : public PopupsTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(PopupChoiceTest, StripAndPromptFollowTheType) {
  const ChoiceCase& c = GetParam();
  // Puts a status on the screen first, so that the blank status line below proves that the popup
  // cleared it.
  ShowStatus(Blink::No, ClearAfter::No, StatusNumber{33});
  ShowWaiting("Line", "", "", "", c.type);
  EXPECT_EQ(ScreenText(2, 42, 38), std::string(c.prompt1) + std::string(38 - std::string_view(c.prompt1).size(), ' '));
  EXPECT_EQ(ScreenText(3, 42, 20), std::string(c.prompt2) + std::string(20 - std::string_view(c.prompt2).size(), ' '));
  EXPECT_EQ(ScreenText(4, 42, 38), std::string(38, ' ')) << "the status line is cleared";
  // One line of text gives the smallest box, with its bottom border on row 17, so the strip is on
  // rows 16 and 17.
  EXPECT_EQ(ScreenText(16, 22, 38), c.strip1);
  EXPECT_EQ(ScreenText(17, 22, 38), c.strip2);
}

INSTANTIATE_TEST_SUITE_P(
    Types, PopupChoiceTest,
    ::testing::Values(
        ChoiceCase{PopupContinueOrQuit, "Press F2 To Continue.", "", "      F2                    F10       ",
                   "   CONTINUE                 QUIT      "},
        ChoiceCase{PopupContinue, "Press F2 To Continue.", "", "                  F2                  ",
                   "               CONTINUE               "},
        ChoiceCase{PopupContinueOrAbort, "Press F10 To Abort.", "", "      F2                    F10       ",
                   "   CONTINUE                ABORT      "},
        ChoiceCase{PopupRetryOrAbort, "Press F2 To Retry Or", " Press F10 To Abort.", "      F2                    F10       ",
                   "     RETRY                 ABORT      "},
        ChoiceCase{PopupAbort, "Press F10 To Abort.", "", "                  F10                 ",
                   "                 ABORT                "},
        ChoiceCase{PopupAbortOrShiftF10, "Press F10 To Abort.", "", "                  F10                 ",
                   "                 ABORT                "}),
    CaseName());

struct AnswerCase {
  PopupType type;
  const char* keys;
  KeyCode answer;
  int beeps;
};

std::ostream& operator<<(std::ostream& os, const AnswerCase& c) {
  return os << PopupTypeName(c.type) << " keys \"" << c.keys << "\"";
}

class PopupAnswerTest : public PopupsTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(PopupAnswerTest, AcceptsOnlyTheKeysOfItsType) {
  const AnswerCase& c = GetParam();
  Keys(c.keys);
  // A key that none of the cases sends or expects, so any write to the global by the popup is
  // noticed.
  gKeyboard.CurrentKey = KeyF8;
  EXPECT_EQ(ShowPopup("Question", "", "", "", c.type), c.answer);
  EXPECT_EQ(gKeyboard.CurrentKey, KeyF8) << "the caller's own key is left as it was";
  // Each refused key beeps once: "F10 S-F10 Esc F2" on a box that takes only F2 gives 3.
  EXPECT_EQ(Beeps(), c.beeps);
  EXPECT_TRUE(World().ScriptEmpty());
}

// C-Q counts as Shift-F10 where the type allows that key, and the answer is then KeyShiftF10; on a
// plain PopupAbort it is refused with a beep.
INSTANTIATE_TEST_SUITE_P(
    Keys, PopupAnswerTest,
    ::testing::Values(AnswerCase{PopupContinue, "F10 S-F10 Esc F2", KeyF2, 3}, AnswerCase{PopupAbort, "F2 Enter F10", KeyF10, 2},
                      AnswerCase{PopupAbort, "C-Q F10", KeyF10, 1}, AnswerCase{PopupAbortOrShiftF10, "S-F10", KeyShiftF10, 0},
                      AnswerCase{PopupAbortOrShiftF10, "C-Q", KeyShiftF10, 0}, AnswerCase{PopupAbortOrShiftF10, "Esc F2", KeyF2, 1},
                      AnswerCase{PopupAbortOrShiftF10, "F10", KeyF10, 0}, AnswerCase{PopupContinueOrQuit, "Esc F1 F10", KeyF10, 2},
                      AnswerCase{PopupContinueOrQuit, "F2", KeyF2, 0}, AnswerCase{PopupContinueOrAbort, "S-F10 Esc F10", KeyF10, 2},
                      AnswerCase{PopupRetryOrAbort, "Esc q F2", KeyF2, 2}, AnswerCase{PopupRetryOrAbort, "F10", KeyF10, 0}),
    CaseName());

TEST_F(PopupsTest, RefusedKeyShowsStatusSevenAndTheBoxStays) {
  // The one key is refused and the script then ends, so the box is caught while it waits for a
  // better key.
  Keys("Esc");
  ShowWaiting("Stay", "", "", "", PopupContinue);
  EXPECT_EQ(ScreenText(4, 42, 33), "Key Not Defined.  See Menu Below.");
  EXPECT_EQ(ScreenText(13, 39, 4), "Stay");
  EXPECT_EQ(Beeps(), 1);
}

TEST_F(PopupsTest, ClosingPutsBackEveryCellPromptAndWorkArea) {
  // Changed by hand and drawn as it stands, so the text is in no table: the popup can only bring
  // it back if it saved the lines themselves and not a prompt number.
  gMessageLines.PromptLine2 = "second prompt line";
  ShowPrompt(kPromptAsLeft);
  // The colours and the cursor set here are not expected back: after closing, the normal colours
  // are in force and the cursor is at the start of the work area.
  SetColors(3, 2);
  MoveCursor(30, 10);
  const std::vector<Cell> before = Snapshot();
  // F10 is refused first, which draws a status message that closing must also clear away.
  Keys("F10 F2");
  ShowPopupMessage(PopupNumber{13}, PopupContinue);
  EXPECT_EQ(Differences(Snapshot(), before), "");
  EXPECT_EQ(gMessageLines.PromptLine1, "Use UP / DOWN Arrows To Select.");
  EXPECT_EQ(gMessageLines.PromptLine2, "second prompt line");
  EXPECT_TRUE(gMessageLines.StatusLine1.empty());
  EXPECT_EQ(gTextScreen.CurrentAttribute, 0x1E);
  ExpectWorkAreaSelected();
}

TEST_F(PopupsTest, PopupTextComesFromTheTable) {
  LineText l1, l2, l3, l4;
  GetPopupText(PopupNumber{16}, l1, l2, l3, l4);
  EXPECT_EQ(l1, "!!!   WARNING   !!!");
  EXPECT_EQ(l4, "programmed");
  // The variables still hold the texts of entry 16, so this shows that a number outside the table
  // empties them and does not leave them alone.
  GetPopupText(PopupNumber{99}, l1, l2, l3, l4);
  EXPECT_TRUE(l1.empty() && l2.empty() && l3.empty() && l4.empty());
}

TEST_F(PopupsTest, FrameLeavesItsInsideSelectedAndCleared) {
  SetColors(7, 0);
  // Left and top belong to the frame, right and bottom lie just past it. The border runs over
  // columns 19 to 60 and rows 10 to 16 counted from 0, and the inside is one cell smaller on each
  // side.
  DrawPopupFrame(19, 10, 61, 17);
  EXPECT_EQ(gTextScreen.CurrentRegion, (Region{20, 11, 59, 15}));
  EXPECT_EQ(World().Video().CursorRow(), 11);
  EXPECT_EQ(World().Video().CursorCol(), 20);
  EXPECT_EQ(Inside(12), std::string(40, ' '));
  EXPECT_EQ(AttrAt(12, 21), 0x1F);
  EXPECT_EQ(ScreenText(17, 20, 42), "\xC0" + std::string(40, '\xC4') + "\xD9");
  // The frame saved what it covers in this slot, so closing the slot is what takes it off the
  // screen.
  CloseSavedWindow(PopupSlot);
}

TEST_F(PopupsTest, SavedWindowRestoresRegionCursorAndCells) {
  SelectRegion(PathRegion);
  // Column first, then row, both counted from 1 inside the region. In a region that starts at
  // column 1 and row 3 this is video column 7 and row 4, as checked at the end.
  MoveCursor(7, 2);
  const std::vector<Cell> before = Snapshot();
  OpenSavedWindow(HelpSlot, 5, 8, 30, 14);
  EXPECT_EQ(gTextScreen.CurrentRegion, (Region{5, 8, 29, 13}));
  EXPECT_EQ(World().Video().CursorRow(), 8);
  EXPECT_EQ(World().Video().CursorCol(), 5);
  EXPECT_EQ(ScreenText(9, 6, 25), std::string(25, ' '));
  EXPECT_EQ(AttrAt(14, 30), 0x1E) << "blanked in the CurrentAttribute";
  EXPECT_NE(ScreenText(15, 6, 25), std::string(25, ' ')) << "bottom is exclusive";
  EXPECT_NE(CharAt(9, 31), ' ') << "right is exclusive";
  // Spoils the window's cells, so the restore has real changes to undo and not just the blanking.
  WriteText("help text over the screen");
  CloseSavedWindow(HelpSlot);
  EXPECT_EQ(Differences(Snapshot(), before), "");
  EXPECT_EQ(gTextScreen.CurrentRegion, (Region{1, 3, 39, 4}));
  EXPECT_EQ(World().Video().CursorRow(), 4);
  EXPECT_EQ(World().Video().CursorCol(), 7);
}

TEST_F(PopupsTest, PopupOverHelpWindowUsesItsOwnSlot) {
  const std::vector<Cell> screen = Snapshot();
  // 80 columns by 15 rows is 1200 cells, which just fills a slot, so the help page can be restored
  // whole.
  OpenSavedWindow(HelpSlot, 0, 6, 80, 21);
  SetColorsHighlight();
  MoveCursor(3, 3);
  WriteText("HELP PAGE");
  const std::vector<Cell> helpShown = Snapshot();
  Keys("F2");
  ShowPopupMessage(PopupNumber{6}, PopupContinueOrAbort);
  EXPECT_EQ(Differences(Snapshot(), helpShown), "");
  // The popup has to be closed before the help window: its slot holds cells of the help page, and
  // restoring them later would draw that page over the screen.
  CloseSavedWindow(HelpSlot);
  EXPECT_EQ(Differences(Snapshot(), screen), "");
}

TEST_F(PopupsTest, RectangleBeyondSlotCapacityRestoresWhatFits) {
  const std::vector<Cell> before = Snapshot();
  // 2000 cells are blanked but only the first 1200 fit into the slot, so closing brings back rows
  // 1 to 15.
  OpenSavedWindow(PopupSlot, 0, 0, 80, 25);
  CloseSavedWindow(PopupSlot);
  const std::vector<Cell> after = Snapshot();
  const size_t kept = SaveSlot::kCapacity;  // 15 whole rows
  EXPECT_TRUE(std::equal(before.begin(), before.begin() + static_cast<long>(kept), after.begin()));
  // The first cell past the saved part stays as the window blanked it.
  EXPECT_EQ(after[kept].ch, ' ');
}

TEST_F(PopupsTest, EmptyRectangleSavesNothing) {
  const std::vector<Cell> before = Snapshot();
  // Left and right are equal here, so the width is zero; the next call has right and bottom before
  // left and top. Neither may touch a cell.
  OpenSavedWindow(PopupSlot, 10, 10, 10, 12);
  OpenSavedWindow(HelpSlot, 30, 5, 20, 2);
  EXPECT_EQ(Differences(Snapshot(), before), "");
  // Closing a slot that saved nothing must not write old cells to the screen, which the last
  // comparison checks.
  CloseSavedWindow(HelpSlot);
  CloseSavedWindow(PopupSlot);
  EXPECT_EQ(Differences(Snapshot(), before), "");
}

}  // namespace
