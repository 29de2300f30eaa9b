/*
 * Checks how field tables are drawn, walked and edited by running the real screen and keyboard
 * code on the headless platform. SetUp leaves a cleared screen with the work region selected.
 * Editing tests queue their keys first, then call LineEdit or EditField, which take them from the
 * script until an ending key, a time-out or the script's end. Results are read from the returned
 * key, the text, the screen cells and the count of beeps.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "screen/color_scheme.h"
#include "screen/keyboard.h"
#include "screen/text_screen.h"
#include "support/headless_test.h"
#include "ui/field_table.h"
#include "ui/status_prompt.h"

namespace {

class FieldTableTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    // The whole screen is cleared in normal colours before the work region is selected, so cells
    // outside that region start blank too.
    SelectRegion(WholeScreenRegion);
    SetColorsNormal();
    ClearRegion();
    SelectRegion(WorkRegion);
  }
  // Work positions start at 0 and the region at screen row 6, column 1: (10, 5) is row 11, column
  // 11.
  std::string WorkText(int x, int y, int len) { return ScreenText(y + 6, x + 1, len); }
  uint8_t WorkAttr(int x, int y) { return AttrAt(y + 6, x + 1); }
  uint8_t Reverse() const { return 0x70; }
  // The background goes in the upper four bits of the attribute, the foreground in the lower.
  uint8_t Highlight() const { return static_cast<uint8_t>(gColors.BackgroundColor << 4 | gColors.HighlightColor); }

  // Runs LineEdit on text with the scripted keys; returns the ending key.
  KeyCode Edit(std::string& text, const char* keys, int width, LineEditMode mode = {.typeIn = true}) {
    // The script must be filled before LineEdit runs, because nothing can add keys while it waits.
    // An empty string adds none and leaves earlier events in place.
    Keys(keys);
    Text<64> t(text);
    KeyCode key = KeyNone;
    LineEdit(t, mode, width, 10, 5, key);
    text = t.str();
    return key;
  }

  // As the tests here use them, access 0 is selectable, 1 is shown but skipped, and 2 is hidden.
  // Layout 0 puts the value right after the label, 1 one row below its middle, and 2 centred under
  // a ruled line.
  static FieldRecord Field(const char* label, int column, int row, const char* value, uint8_t access = 0,
                           uint8_t layout = 0) {
    FieldRecord f;
    f.Label = label;
    f.Column = column;
    f.Row = row;
    f.Value = value;
    f.Access = access;
    f.Layout = layout;
    f.TypeIn = true;
    return f;
  }
};

TEST_F(FieldTableTest, LayoutsPlaceLabelAndValue) {
  const FieldTable table = {Field("FREQUENCY", 20, 9, "   5"), Field("LOW PORT", 30, 3, "abc", 0, 2),
                            Field("TX", 5, 12, "123", 0, 1), Field("HIDDEN", 60, 12, "zzz", 2)};
  DrawFields(table, 1, 4, false);
  EXPECT_EQ(WorkText(20, 9, 13), "FREQUENCY   5");
  // The label fills columns 20 to 28 and the value starts at 29, so these two cells lie on either
  // side of the colour change.
  EXPECT_EQ(WorkAttr(28, 9), static_cast<uint8_t>(gColors.BackgroundColor << 4 | gColors.NormalColor));
  EXPECT_EQ(WorkAttr(29, 9), Highlight());
  EXPECT_EQ(WorkText(30, 3, 8), "LOW PORT");
  EXPECT_EQ(WorkText(30, 4, 8), std::string(8, static_cast<char>(196)));
  EXPECT_EQ(WorkText(33, 5, 3), "abc") << "centred: 30 + 8 div 2 - max(1, 3 div 2)";
  // The label TX starts at 5 and is 2 wide: 5 + 2 div 2 = 6, on row 12 + 1.
  EXPECT_EQ(WorkText(6, 13, 3), "123") << "one row down from the label's middle";
  EXPECT_EQ(WorkText(60, 12, 6), "      ") << "hidden";

  // Without this the labels of the first drawing would still be there and hide whether the second
  // one leaves them out.
  ClearRegion();
  DrawFields(table, 1, 4, true);
  EXPECT_EQ(WorkText(20, 9, 13), "            5") << "values only";
  EXPECT_EQ(WorkText(33, 5, 3), "abc");
}

TEST_F(FieldTableTest, DotLeadersFillTheLeadingBlanksOfInlineValues) {
  const FieldTable table = {Field("PORT....", 20, 9, "   5"), Field("HEAD", 40, 2, "  x", 0, 2),
                            Field("GONE", 20, 11, "  7", 2)};
  DrawFields(table, 1, 3, false);
  DrawDotLeaders(table, 1, 3);
  // The label brings four dots and the value's three leading blanks become three more, which makes
  // seven before the 5.
  EXPECT_EQ(WorkText(20, 9, 12), "PORT.......5");
  EXPECT_EQ(WorkText(41, 4, 3), "  x") << "only inline values get dots";
  EXPECT_EQ(WorkText(24, 11, 2), "  ") << "hidden fields get none";
}

TEST_F(FieldTableTest, NextAndPreviousSkipFieldsThatAreNotSelectable) {
  const FieldTable table = {Field("", 1, 1, "", 1), Field("", 1, 2, ""), Field("", 1, 3, "", 2),
                            Field("", 1, 4, "")};
  // Indexes count from 1. From 2 the hidden field 3 is passed over; from 4 the search wraps round
  // and passes field 1. Going back meets the same two stops.
  int i = 2;
  NextField(table, i, 4);
  EXPECT_EQ(i, 4);
  NextField(table, i, 4);
  EXPECT_EQ(i, 2);
  PreviousField(table, i, 4);
  EXPECT_EQ(i, 4);
  PreviousField(table, i, 4);
  EXPECT_EQ(i, 2);
}

TEST_F(FieldTableTest, OverwriteInsertAndDeleteKeepTheWidth) {
  std::string text = "abc";
  EXPECT_EQ(Edit(text, "X Enter", 5), KeyEnter);
  EXPECT_EQ(text, "Xbc  ");
  text = "abc";
  Edit(text, "X Ins Enter", 5);
  EXPECT_EQ(text, "X bc ") << "Ins opens a blank at the cursor and drops the last character";
  text = "abc";
  // Del takes out the blank that Ins opened and the end is filled with a blank again, so only the
  // typed X remains as a change.
  Edit(text, "X Ins Del Enter", 5);
  EXPECT_EQ(text, "Xbc  ");
  text = "abc";
  // Two steps right put the cursor on c; BS removes the b before it.
  Edit(text, "Right Right BS Enter", 5);
  EXPECT_EQ(text, "ac   ");
  text = "abcdefg";
  Edit(text, "Right Z Enter", 5);
  EXPECT_EQ(text, "aZcdefg") << "a longer text stays whole";
}

TEST_F(FieldTableTest, RefusedKeysBeepAndTheEditGoesOn) {
  struct Case {
    const char* keys;
    int width;
    const char* text;  // afterwards
    int beeps;
  };
  // Width 3 allows three steps right, to just past the last character; the fourth is refused, and
  // so is typing there. Ins on the last character is refused, as is typing at width 0. Code 1 from
  // C-A is stored like any character. Its expected text is split in two literals because \x would
  // otherwise take the b and c as hex digits.
  for (const Case c : {Case{"BS Enter", 3, "abc", 1}, Case{"Right Right Right Right Enter", 3, "abc", 1},
                       Case{"Left Enter", 3, "abc", 1}, Case{"Right Right Right Z Enter", 3, "abc", 1},
                       Case{"Right Right Ins Enter", 3, "abc", 1}, Case{"Z Enter", 0, "abc", 1},
                       Case{"C-A Enter", 3, "\x01" "bc", 0}}) {
    std::string text = "abc";
    // The count runs on through the loop, so each case compares against its own start.
    const int before = Beeps();
    EXPECT_EQ(Edit(text, c.keys, c.width), KeyEnter) << c.keys;
    EXPECT_EQ(text, c.text) << c.keys;
    EXPECT_EQ(Beeps() - before, c.beeps) << c.keys;
  }
}

TEST_F(FieldTableTest, EndingKeysAreReported) {
  struct Case {
    const char* key;
    KeyCode code;
  };
  for (const Case c : {Case{"Enter", KeyEnter}, Case{"Tab", KeyTab}, Case{"S-Tab", KeyShiftTab},
                       Case{"Esc", KeyEscape}, Case{"Up", KeyUp}, Case{"Down", KeyDown}, Case{"PgUp", KeyPageUp},
                       Case{"PgDn", KeyPageDown}, Case{"Home", KeyHome}, Case{"F1", KeyF1}, Case{"F6", KeyF6},
                       Case{"F10", KeyF10}, Case{"S-F1", KeyShiftF1}}) {
    std::string text = "12";
    EXPECT_EQ(Edit(text, c.key, 2), c.code) << c.key;
    EXPECT_EQ(text, "12");
  }
  std::string text = "12";
  // S-F2 sends extended code 85. Had it ended the edit, the returned key would not be KeyEnter.
  EXPECT_EQ(Edit(text, "S-F2 Enter", 2), KeyEnter) << "an unknown extended key only beeps";
}

TEST_F(FieldTableTest, DigitsStepWhenTheFieldCannotBeTypedInto) {
  std::string text = " 31";
  // Empty braces leave typeIn off, so 8 and 2 end the edit as step keys instead of entering the
  // text.
  EXPECT_EQ(Edit(text, "8", 3, {}), KeyStepUp);
  EXPECT_EQ(Edit(text, "2", 3, {}), KeyStepDown);
  EXPECT_EQ(text, " 31");
  const int before = Beeps();
  EXPECT_EQ(Edit(text, "a Enter", 3, {}), KeyEnter);
  EXPECT_EQ(Beeps() - before, 1);
  EXPECT_EQ(text, " 31");
  EXPECT_FALSE(ThePlatform().Video().CursorVisible());

  // The two digits overwrite the first two characters of " 31" and its 1 stays. The upper-case
  // edit below then overwrites the 8 and the 2 in the same way.
  EXPECT_EQ(Edit(text, "8 2 Enter", 3, {.typeIn = true}), KeyEnter);
  EXPECT_EQ(text, "821") << "typed as digits when typing is allowed";
  EXPECT_EQ(Edit(text, "a b Enter", 3, {.upperCase = true, .typeIn = true}), KeyEnter);
  EXPECT_EQ(text, "AB1");
}

TEST_F(FieldTableTest, EditedTextIsReverseWithTheCursorWhileTyping) {
  Keys("X");
  Text<64> t("abc");
  KeyCode key = KeyNone;
  // The script has no ending key, so the edit is broken off while it waits and the screen can be
  // inspected as it looks during typing.
  RunUntilScriptEnds([&] { LineEdit(t, {.typeIn = true}, 5, 10, 5, key); });
  EXPECT_EQ(WorkText(10, 5, 5), "Xbc  ");
  EXPECT_EQ(WorkAttr(10, 5), Reverse());
  // Column 14 is the last of the five cells, so the blank padding is reverse too.
  EXPECT_EQ(WorkAttr(14, 5), Reverse());
  EXPECT_TRUE(ThePlatform().Video().CursorVisible());
  EXPECT_EQ(ThePlatform().Video().CursorCol(), 11) << "0-based: on the second character, after the typed one";
}

TEST_F(FieldTableTest, TransmitTimeOutEndsTheEditWithTheTextSoFar) {
  gKeyboard.TxTimerRunning = true;
  gKeyboard.TxTimeLeft = 500;
  // Starts the count at the present time. The 500 hundredths are 5 seconds, which the 6000 ms
  // pause below outlasts.
  gKeyboard.LastHundredths = static_cast<uint16_t>(ClockHundredths());
  std::string text = "abc";
  Keys("Z");
  Pause(6000);
  // No keys are added here: the Z and the pause are already queued, so Z is typed before the time
  // runs out.
  EXPECT_EQ(Edit(text, "", 3), KeyTimeout);
  EXPECT_EQ(text, "Zbc");
  EXPECT_FALSE(gKeyboard.TxTimerRunning);
  EXPECT_LE(gKeyboard.TxTimeLeft, 0);
}

TEST_F(FieldTableTest, EditFieldShowsItsPromptOnceForARunOfFields) {
  FieldTable table = {Field("A", 1, 1, "12"), Field("B", 1, 2, "34")};
  table[0].Prompt = PromptNumber{11};
  table[1].Prompt = PromptNumber{11};
  ValueText text = table[0].Value;
  KeyCode key = KeyNone;
  Keys("Tab");
  EditField(table, 1, key, text);
  EXPECT_EQ(ScreenText(2, 42, 12), "Enter Value.");
  // Overwrites the prompt's first cell with a mark; Put counts from 0, so (1, 41) is row 2, column
  // 42. If the prompt were drawn again, the mark would vanish.
  ThePlatform().Video().Put(1, 41, '#', 0x07);
  Keys("Tab");
  text = table[1].Value;
  EditField(table, 2, key, text);
  EXPECT_EQ(CharAt(2, 42), '#') << "the same prompt is not drawn again";
  // The mark is still on the screen, so reading the full text below shows that this value forces a
  // redraw.
  table[1].Prompt = kPromptAsLeft;
  Keys("Tab");
  EditField(table, 2, key, text);
  EXPECT_EQ(ScreenText(2, 42, 12), "Enter Value.") << "-1 always shows the current texts again";
}

TEST_F(FieldTableTest, EmptyValueCanOnlyBeLeft) {
  FieldTable table = {Field("LABEL", 1, 1, "")};
  ValueText text = table[0].Value;
  KeyCode key = KeyNone;
  // The two letters are refused with one beep each, and Tab then ends the edit.
  Keys("a b Tab");
  EditField(table, 1, key, text);
  EXPECT_EQ(key, KeyTab);
  EXPECT_EQ(Beeps(), 2);
  EXPECT_TRUE(text.empty());
}

TEST_F(FieldTableTest, PadWithDotsStopsAtThirtyCharacters) {
  struct Case {
    const char* text;
    int width;
    const char* result;
  };
  // A text longer than the width is not cut. The 26 letters at width 35 get only four dots, up to
  // 30.
  for (const Case c : {Case{"Archive", 10, "Archive..."}, Case{"Archive", 3, "Archive"}, Case{"", 2, ".."},
                       Case{"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 35, "ABCDEFGHIJKLMNOPQRSTUVWXYZ...."}}) {
    Text<40> result;
    PadWithDots(result, c.text, c.width);
    EXPECT_EQ(result, c.result) << c.text;
  }
}

}  // namespace
