/*
 * Checks the status and prompt lines at the top right of the screen: which calls draw, which are
 * skipped as repeats, and what is left selected afterwards. Numbers pick texts from a table, zero
 * clears, and negative numbers show the lines the caller left in gMessageLines. That shared record
 * also remembers the last numbers shown, so the order of calls within a test matters. Several
 * tests put a stray character on a line first and see whether a redraw wipes it.
 */
#include <gtest/gtest.h>

#include <string>

#include "screen/color_scheme.h"
#include "screen/keyboard.h"
#include "screen/text_screen.h"
#include "support/headless_test.h"
#include "ui/status_prompt.h"

namespace {

class StatusPromptTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    SelectRegion(WholeScreenRegion);
    SetColorsNormal();
    ClearRegion();
  }
  std::string StatusRow(int line) { return ScreenText(3 + line, 42, 38); }
  std::string PromptRow(int line) { return ScreenText(1 + line, 42, 38); }
  // Expects at most 38 characters: the subtraction is unsigned, and a longer text would wrap it to
  // a huge count.
  static std::string Padded(std::string_view s) { return std::string(s) + std::string(38 - s.size(), ' '); }
  // A marker on the status line that a redraw would wipe.
  void Scribble() {
    // Put counts from 0, so (3, 41) is the cell that CharAt reads as (4, 42), the first of the
    // status line.
    World().Video().Put(3, 41, '#', 0x07);
  }
  void ExpectWorkAreaSelectedWith(uint8_t attr) {
    EXPECT_EQ(gTextScreen.CurrentRegion, (Region{1, 6, 78, 20}));
    // Row 6 and column 1, counted from 0, are the top left corner of the work area, so the cursor
    // must be back home too.
    EXPECT_EQ(World().Video().CursorRow(), 6);
    EXPECT_EQ(World().Video().CursorCol(), 1);
    EXPECT_EQ(gTextScreen.CurrentAttribute, attr);
  }
};

TEST_F(StatusPromptTest, StatusShowsBothLinesInStatusColours) {
  // Foreground first, then background: 3 and 5 make the attribute 0x53, which must be back in
  // force after the drawing in 0x1F.
  SetColors(3, 5);
  ShowStatus(Blink::No, ClearAfter::No, StatusNumber{8});
  EXPECT_EQ(StatusRow(1), Padded("Replacement Procedures Must Be"));
  EXPECT_EQ(StatusRow(2), Padded(" Performed In Sequence."));
  EXPECT_EQ(AttrAt(4, 42), 0x1F);
  EXPECT_EQ(AttrAt(5, 79), 0x1F);
  EXPECT_EQ(CharAt(4, 80), ' ');
  EXPECT_EQ(AttrAt(4, 80), 0x1E) << "outside the area";
  ExpectWorkAreaSelectedWith(0x53);
  EXPECT_EQ(gMessageLines.StatusLine1, "Replacement Procedures Must Be");
  EXPECT_EQ(gMessageLines.LastStatusNumber, 8);
}

TEST_F(StatusPromptTest, RepeatedNumberDrawsOnceAndChangesNothing) {
  ShowStatus(Blink::No, ClearAfter::No, StatusNumber{7});
  Scribble();
  // Region, colours and cursor are all moved away from what a drawing would leave, so a skipped
  // repeat shows by leaving them alone. Column 5 of a region that starts at column 41 is 45,
  // counted from 0.
  SelectRegion(PromptRegion);
  SetColors(2, 3);
  MoveCursor(5, 2);
  ShowStatus(Blink::No, ClearAfter::No, StatusNumber{7});
  EXPECT_EQ(CharAt(4, 42), '#');
  EXPECT_EQ(gTextScreen.CurrentRegion, (Region{41, 1, 78, 2}));
  EXPECT_EQ(World().Video().CursorCol(), 45);
  EXPECT_EQ(gTextScreen.CurrentAttribute, 0x32);
}

TEST_F(StatusPromptTest, CallerTextAlwaysDraws) {
  gMessageLines.StatusLine1 = "first";
  gMessageLines.StatusLine2 = "";
  ShowStatus(Blink::No, ClearAfter::No, kStatusAsLeft);
  EXPECT_EQ(StatusRow(1), Padded("first"));
  gMessageLines.StatusLine1 = "second";
  ShowStatus(Blink::No, ClearAfter::No, kStatusAsLeft);
  EXPECT_EQ(StatusRow(1), Padded("second"));
  gMessageLines.StatusLine2 = "more";
  // Another negative number than kStatusAsLeft shows the caller's lines too.
  ShowStatus(Blink::No, ClearAfter::No, StatusNumber{-2});
  EXPECT_EQ(StatusRow(2), Padded("more"));
}

TEST_F(StatusPromptTest, ZeroClearsTextsAndArea) {
  ShowStatus(Blink::No, ClearAfter::No, StatusNumber{15});
  ShowStatus(Blink::No, ClearAfter::No, kNoStatus);
  EXPECT_EQ(StatusRow(1), Padded(""));
  EXPECT_EQ(StatusRow(2), Padded(""));
  EXPECT_TRUE(gMessageLines.StatusLine1.empty());
  EXPECT_TRUE(gMessageLines.StatusLine2.empty());
}

TEST_F(StatusPromptTest, BlinkingTextOnSteadyArea) {
  ShowStatus(Blink::Yes, ClearAfter::No, StatusNumber{1});
  EXPECT_EQ(StatusRow(1), Padded("Accessing Serial Bus."));
  // 0x9F is 0x1F with the blink bit 0x80 added. The text has 21 characters, so column 79 shows the
  // bare area.
  EXPECT_EQ(AttrAt(4, 42), 0x9F);
  EXPECT_EQ(AttrAt(4, 79), 0x1F) << "the area is cleared before the blink is set";
}

TEST_F(StatusPromptTest, ClearAfterWaitsTwoSecondsAndKeepsTheNumber) {
  // Queued before the call, so that a pause which read keys would use it up.
  Keys("F2");
  ShowStatus(Blink::Yes, ClearAfter::Pause, StatusNumber{24});
  EXPECT_EQ(World().ElapsedMs(), 2000u);
  EXPECT_EQ(StatusRow(1), Padded(""));
  EXPECT_EQ(gMessageLines.StatusLine1, "No HELP Available.");
  EXPECT_FALSE(World().ScriptEmpty()) << "the delay does not read keys";
  ExpectWorkAreaSelectedWith(0x1E);
  ShowStatus(Blink::No, ClearAfter::No, StatusNumber{24});
  EXPECT_EQ(StatusRow(1), Padded("")) << "a repeat of 24 draws nothing";
}

TEST_F(StatusPromptTest, ClearingLaterReturnsAtOnceAndTheNextKeyWaitClearsOnTime) {
  ShowStatusClearingLater(Blink::Yes, StatusNumber{24});
  EXPECT_EQ(World().ElapsedMs(), 0u) << "nothing waits for the two seconds";
  EXPECT_EQ(StatusRow(1), Padded("No HELP Available."));
  ExpectWorkAreaSelectedWith(0x1E);
  // The scripted pause outlasts the two seconds, so the clear falls due inside ReadKeyCode, before
  // F2 arrives.
  Pause(5000);
  Keys("F2");
  KeyCode key = KeyNone;
  ReadKeyCode(key, NavigationMode);
  EXPECT_EQ(key, KeyF2);
  EXPECT_EQ(StatusRow(1), Padded(""));
  EXPECT_EQ(AttrAt(4, 42), 0x1F) << "blanked in the status colours";
  ExpectWorkAreaSelectedWith(0x1E);
  EXPECT_EQ(gMessageLines.StatusLine1, "No HELP Available.") << "the texts stay, as with a clear after";
}

TEST_F(StatusPromptTest, MessageDrawnBeforeTheClearIsDueIsNotCleared) {
  ShowStatusClearingLater(Blink::No, StatusNumber{24});
  // Drawing a new message calls off the pending clear; otherwise the long pause below would blank
  // this one.
  ShowStatus(Blink::No, ClearAfter::No, StatusNumber{7});
  Pause(5000);
  Keys("F2");
  KeyCode key = KeyNone;
  ReadKeyCode(key, NavigationMode);
  EXPECT_EQ(StatusRow(1), Padded("Key Not Defined.  See Menu Below."));
}

TEST_F(StatusPromptTest, NumberBeyondTableShowsEmptyLines) {
  ShowStatus(Blink::No, ClearAfter::No, StatusNumber{70});
  EXPECT_EQ(StatusRow(1), Padded(""));
  ShowPrompt(PromptNumber{400});
  EXPECT_EQ(PromptRow(1), Padded(""));
}

// The number 13 draws again after 12 because only the latest number is remembered, while -1 draws
// every time, its text being the caller's.
TEST_F(StatusPromptTest, StatusOnceDrawsOncePerRunOfTheSameNumber) {
  struct Step {
    int n;
    bool draws;
  };
  for (const Step s : {Step{13, true}, Step{13, false}, Step{13, false}, Step{12, true}, Step{13, true},
                       Step{-1, true}, Step{-1, true}}) {
    Scribble();
    // The status line's own memory must not hide what the adjust memory lets through.
    gMessageLines.LastStatusNumber = -9999;
    ShowStatusOnce(Blink::No, ClearAfter::No, StatusNumber{s.n});
    EXPECT_EQ(CharAt(4, 42) != '#', s.draws) << s.n;
    EXPECT_EQ(gMessageLines.LastAdjustStatus, s.n);
  }
}

TEST_F(StatusPromptTest, PromptAlwaysRedrawsAndMinusOneShowsCallerLines) {
  SetColors(4, 2);
  ShowPrompt(PromptNumber{9});
  EXPECT_EQ(PromptRow(1), Padded("Refer To Service Manual For Complete"));
  EXPECT_EQ(PromptRow(2), Padded(" Alignment Procedure."));
  EXPECT_EQ(AttrAt(2, 42), 0x1F);
  ExpectWorkAreaSelectedWith(0x24);
  // Marks the first prompt cell; the same number drawn again must put the R back, since prompts
  // skip no repeats.
  World().Video().Put(1, 41, '#', 0x07);
  ShowPrompt(PromptNumber{9});
  EXPECT_EQ(CharAt(2, 42), 'R');
  gMessageLines.PromptLine2 = "changed";
  ShowPrompt(kPromptAsLeft);
  EXPECT_EQ(PromptRow(1), Padded("Refer To Service Manual For Complete"));
  EXPECT_EQ(PromptRow(2), Padded("changed"));
  ShowPrompt(kNoPrompt);
  EXPECT_EQ(PromptRow(1), Padded(""));
  EXPECT_TRUE(gMessageLines.PromptLine1.empty());
}

// Before any prompt is set, each line starts with a cell of character 0, unlike a cleared line,
// which is all spaces.
TEST_F(StatusPromptTest, StartTextsAreBlankCells) {
  ShowPrompt(kPromptAsLeft);
  EXPECT_EQ(CharAt(2, 42), 0);
  EXPECT_EQ(CharAt(3, 42), 0);
  EXPECT_EQ(CharAt(2, 43), ' ');
}

}  // namespace
