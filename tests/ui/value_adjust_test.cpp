/*
 * Checks how a number is changed on the screen, by arrow keys or by typing, and how the level bar
 * follows it. Stepping keeps a value within its limits and answers a limit with a beep and a
 * status message; the bar scales the value onto 31 cells and remembers where its marker stood. The
 * number field joins these parts: typed text is parsed, checked against the range, and only then
 * stored and shown on the bar. Number formatting, parsing and the block checksum are tested on
 * their own.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "screen/color_scheme.h"
#include "screen/text_screen.h"
#include "support/headless_test.h"
#include "ui/field_table.h"
#include "ui/level_bar.h"
#include "ui/number_field.h"
#include "ui/status_prompt.h"
#include "ui/value_adjust.h"

namespace {

constexpr char kMax[] = "Adjustment At MAXIMUM Value.";
constexpr char kMin[] = "Adjustment At MINIMUM Value.";

class ValueAdjustTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    SelectRegion(WholeScreenRegion);
    SetColorsNormal();
    ClearRegion();
    SelectRegion(WorkRegion);
  }
  std::string StatusLine() {
    // Trailing blanks are trimmed, so a cleared line compares equal to an empty string.
    std::string s = ScreenText(4, 42, 38);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  // A work-area position (x, y) as a screen cell.
  uint8_t WorkChar(int x, int y) { return CharAt(y + 6, x + 1); }
  // Work-area positions count from 1 and the area starts at screen row 7, column 2, hence the
  // added 6 and 1.
  uint8_t WorkAttr(int x, int y) { return AttrAt(y + 6, x + 1); }
  std::string WorkText(int x, int y, int len) { return ScreenText(y + 6, x + 1, len); }
};

struct AdjustCase {
  const char* name;
  KeyCode key;
  int min, max, step;
  AdjustLimits limits;
  int start, end;
  int beeps;
  const char* status;  // the status line afterwards
};

TEST_F(ValueAdjustTest, StepsWithinLimitsGrowsLargeStepsAndStopsAtLimits) {
  // Reaching a limit exactly is silent: 62 goes to 63 without a beep. Only a step that would pass
  // it beeps, as 240 + 28 = 268, which is held at 255. A start below the range is pulled up to the
  // minimum. With wrap the value goes round to the other end with neither beep nor message.
  const AdjustCase cases[] = {
      {"up to the maximum", KeyUp, 0, 63, 1, {.report = true}, 62, 63, 0, ""},
      {"up at the maximum", KeyUp, 0, 63, 1, {.report = true}, 63, 63, 1, kMax},
      {"large step grows to 28 and lands on the maximum", KeyStepUp, 0, 255, 4, {.report = true}, 240, 255, 1, kMax},
      {"large step of 28", KeyStepUp, 0, 255, 4, {.report = true}, 100, 128, 0, ""},
      {"large step down of 3 over 0..31", KeyStepDown, 0, 31, 1, {.report = true}, 10, 7, 0, ""},
      {"down below the minimum lands on it", KeyDown, 4, 31, 1, {.report = true}, 2, 4, 1, kMin},
      {"wrap below the minimum, silently", KeyDown, 1, 15, 1, {.wrap = true}, 1, 15, 0, ""},
      {"wrap above the maximum", KeyUp, 1, 15, 1, {.wrap = true, .report = true}, 15, 1, 0, ""},
      {"limit without report beeps only", KeyUp, 0, 31, 1, {}, 31, 31, 1, ""},
      {"other keys leave the value", KeyEnter, 0, 31, 1, {.report = true}, 9, 9, 0, ""},
  };
  for (const AdjustCase& c : cases) {
    gMessageLines.LastStatusNumber = -9999;  // makes the clear below draw
    ShowStatus(Blink::No, ClearAfter::No, kNoStatus);
    // Two rows running expect the maximum message, which is drawn once per run of the same number,
    // so that memory must be reset between cases.
    ResetMessageLineState();
    // Beeps counts on through the whole test, so each case is judged by the difference.
    const int beepsBefore = Beeps();
    int v = c.start;
    AdjustValue(c.key, c.min, c.max, c.step, c.limits, v);
    EXPECT_EQ(v, c.end) << c.name;
    EXPECT_EQ(Beeps() - beepsBefore, c.beeps) << c.name;
    EXPECT_EQ(StatusLine(), c.status) << c.name;
  }
}

TEST_F(ValueAdjustTest, StepWithinLimitsClearsTheLimitMessage) {
  int v = 31;
  StepValue(KeyUp, 4, 31, v);
  ASSERT_EQ(StatusLine(), kMax);
  StepValue(KeyDown, 4, 31, v);
  EXPECT_EQ(v, 30);
  EXPECT_EQ(StatusLine(), "");
}

// The beep belongs to every press, while the message is drawn only by the first; the mark put on
// the line after it has to survive the next two.
TEST_F(ValueAdjustTest, RepeatedPressesAtALimitBeepEachTimeButDrawTheMessageOnce) {
  int v = 31;
  StepValue(KeyUp, 4, 31, v);
  ThePlatform().Video().Put(3, 41, '#', 0x07);  // a redraw of the status line would wipe it
  StepValue(KeyUp, 4, 31, v);
  StepValue(KeyUp, 4, 31, v);
  EXPECT_EQ(v, 31);
  EXPECT_EQ(Beeps(), 3);
  EXPECT_EQ(CharAt(4, 42), '#');
}

TEST_F(ValueAdjustTest, FormatNumberRightAlignsAndKeepsLowestDigits) {
  struct Case {
    int n, width;
    char fill;
    const char* text;
  };
  // A number too long for its width loses its leading digits: 1234 in 3 places gives 234. A width
  // of 0 gives an empty text, and 1234567890 fills all ten places of the buffer.
  for (const Case c : {Case{5, 3, ' ', "  5"}, Case{0, 3, ' ', "  0"}, Case{7, 3, ' ', "  7"},
                       Case{1234, 3, ' ', "234"}, Case{255, 3, ' ', "255"}, Case{42, 5, '0', "00042"},
                       Case{9, 1, ' ', "9"}, Case{31, 0, ' ', ""}, Case{1234567890, 10, ' ', "1234567890"}}) {
    Text<10> t;
    FormatNumber(t, c.n, c.width, c.fill);
    EXPECT_EQ(t.str(), c.text) << c.n << " in " << c.width;
  }
}

TEST_F(ValueAdjustTest, BlockChecksumMakesTheRangeSumToZero) {
  uint8_t sum = 0;
  const std::array<uint8_t, 3> small = {1, 2, 3};
  BlockChecksum(small, 0, 3, sum);
  // 1 + 2 + 3 = 6, and 250 is what brings that to 256, which is 0 in a byte.
  EXPECT_EQ(sum, 250);

  const std::array<uint8_t, 4> zeros{};
  // The 250 left in sum must not carry over: the result replaces it.
  BlockChecksum(zeros, 0, 4, sum);
  EXPECT_EQ(sum, 0) << "a sum of 0 needs no correction, not 256";

  std::vector<uint8_t> block(60);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(37 * i + 11);
  // Sums the first 59 bytes and leaves the last one out, as the loop below does.
  BlockChecksum(block, 0, 59, sum);
  unsigned total = sum;
  for (size_t i = 0; i < 59; ++i) total += block[i];
  EXPECT_EQ(total % 256, 0u);

  // The arguments are a start and a count, so this covers bytes 10 and 11: 125 + 162 = 287, which
  // is 31 in a byte, and the result is 225.
  BlockChecksum(block, 10, 2, sum);
  EXPECT_EQ(sum, static_cast<uint8_t>(-(block[10] + block[11])));
}

TEST_F(ValueAdjustTest, FirstLevelBarDrawsLabelsScaleAndMarker) {
  // The scale takes columns 25 to 55 of row 6, with the numbers above it and MIN and MAX below.
  // The marker for the value 0 sits on the first cell.
  DrawLevelBar(true, 25, 6, 0, 63, 0);
  EXPECT_EQ(WorkText(24, 5, 2), " 0");
  EXPECT_EQ(WorkText(54, 5, 3), " 63");
  EXPECT_EQ(WorkText(24, 7, 3), "MIN");
  EXPECT_EQ(WorkText(54, 7, 3), "MAX");
  EXPECT_EQ(WorkChar(25, 6), 177) << "the marker replaces the first character";
  EXPECT_EQ(WorkAttr(25, 6), (gColors.BackgroundColor << 4) | gColors.AccentColor);
  EXPECT_EQ(WorkChar(26, 6), 196);
  EXPECT_EQ(WorkChar(27, 6), 197);
  EXPECT_EQ(WorkChar(53, 6), 197);
  EXPECT_EQ(WorkChar(54, 6), 196);
  EXPECT_EQ(WorkChar(55, 6), 180);
  EXPECT_EQ(WorkAttr(55, 6), (gColors.BackgroundColor << 4) | gColors.HighlightColor);
  EXPECT_EQ(gLevelBar.LevelBarLastPosition, 0);
  EXPECT_EQ(gTextScreen.CurrentAttribute, (gColors.BackgroundColor << 4) | gColors.NormalColor);

  // Without this the 63 drawn above would still stand in the label row.
  ClearRegion();
  DrawLevelBar(true, 25, 6, 0, 9, 0);
  EXPECT_EQ(WorkText(53, 5, 3), "  9") << "a one-digit maximum sits a column further left";
}

TEST_F(ValueAdjustTest, MarkerFollowsTheValueAndPutsTheScaleBack) {
  struct Step {
    int value;
    int position;       // where the marker is now
    int oldPosition;    // the place it left
    uint8_t restored;   // the scale character back at the old place
  };
  DrawLevelBar(true, 25, 6, 0, 63, 0);
  // The steps form a chain: each old position is where the step before left the marker. A position
  // is value * 30 / 63 rounded down, so 31 gives 14 and 40 gives 19, while 2 still gives 0.
  for (const Step s : {Step{31, 14, 0, 195}, Step{63, 30, 14, 197}, Step{40, 19, 30, 180}, Step{2, 0, 19, 196}}) {
    DrawLevelBar(false, 25, 6, 0, 63, s.value);
    EXPECT_EQ(WorkChar(25 + s.position, 6), 177) << s.value;
    EXPECT_EQ(WorkChar(25 + s.oldPosition, 6), s.restored) << s.value;
    EXPECT_EQ(WorkAttr(25 + s.oldPosition, 6), (gColors.BackgroundColor << 4) | gColors.HighlightColor);
    EXPECT_EQ(gLevelBar.LevelBarLastPosition, s.position);
  }
  // Counts over the whole scale, so a marker left behind at any earlier place would show.
  int markers = 0;
  for (int x = 25; x <= 55; ++x) markers += WorkChar(x, 6) == 177;
  EXPECT_EQ(markers, 1);
}

TEST_F(ValueAdjustTest, MarkerStaysOnTheScaleForAValueAboveTheMaximum) {
  DrawLevelBar(true, 25, 6, 0, 31, 0);
  // Scaled like the others, 40 of 31 would come to position 38, beyond the bar; the marker is held
  // at the last cell, 30, which is column 55.
  DrawLevelBar(false, 25, 6, 0, 31, 40);
  EXPECT_EQ(WorkChar(55, 6), 177);
  EXPECT_EQ(WorkText(54, 7, 3), "MAX");
}

class NumberFieldTest : public ValueAdjustTest {
 protected:
  void SetUp() override {
    ValueAdjustTest::SetUp();
    FieldRecord label;
    label.Label = "Relative Value = ";
    label.Column = 25;
    label.Row = 10;
    label.Access = 1;
    FieldRecord value;
    value.Label = LabelText::Blank();
    value.Column = 45;
    value.Row = 10;
    // Has to agree with byte and with the value drawn on the bar, as all three show the same
    // number.
    value.Value = "  7";
    value.TypeIn = true;
    value.UpperCase = true;
    table = {label, value};
    // Fields are numbered from 1 in these calls, so field 2 is table[1].
    DrawFields(table, 1, 2, false);
    DrawLevelBarAt(true, 0, 63, 7);
  }
  // Types the keys and returns the key the edit ended with.
  KeyCode Edit(const char* keys, int min = 0, int max = 63) {
    Keys(keys);
    KeyCode key = KeyNone;
    // The edit reports through byte, key and accept. The final 6 is the prompt number, which ends
    // up in the field's record and on the prompt line.
    EditNumberField(table, 2, min, max, byte, key, accept, 6);
    return key;
  }
  FieldTable table;
  uint8_t byte = 7;
  // Lives in the fixture because one edit's result affects the next: once false, it makes later
  // typed changes fail.
  bool accept = true;
};

TEST_F(NumberFieldTest, TypedNumberInRangeBecomesTheValue) {
  EXPECT_EQ(Edit("text:12 Del Enter"), KeyEnter);
  // The entry is stored right-aligned in three places, however it was typed.
  EXPECT_EQ(table[1].Value, " 12");
  EXPECT_EQ(byte, 12);
  EXPECT_TRUE(accept);
  EXPECT_EQ(WorkText(46, 10, 3), " 12");
  // 30 * 12 / 63 is 5 after rounding down, so the marker moved along with the typed value.
  EXPECT_EQ(gLevelBar.LevelBarLastPosition, 30 * 12 / 63);
  EXPECT_EQ(table[1].Prompt, 6);
  EXPECT_EQ(ScreenText(2, 42, 37), "Use UP / DOWN Arrows To Adjust Value.");
}

TEST_F(NumberFieldTest, RefusedEntriesBeepAndKeepTheOldValue) {
  struct Case {
    const char* keys;
    bool acceptAfter;
  };
  // 64 is a number but one above the maximum, and only that kind of refusal turns accept off. A
  // gap between digits, letters and an emptied field are not numbers and leave it on. In each case
  // the ending key is swallowed and KeyNone comes back.
  for (const Case c : {Case{"text:64 Del Enter", false}, Case{"text:1 Right text:2 Tab", true},
                       Case{"text:AB Enter", true}, Case{"Del Del Del Enter", true}}) {
    // Set back for each case, since the out-of-range case leaves it false and would spoil those
    // after it.
    accept = true;
    table[1].Value = "  7";
    byte = 7;
    const int beeps = Beeps();
    EXPECT_EQ(Edit(c.keys), KeyNone) << c.keys;
    EXPECT_EQ(Beeps() - beeps, 1) << c.keys;
    EXPECT_EQ(table[1].Value, "  7") << c.keys;
    EXPECT_EQ(WorkText(46, 10, 3), "  7") << c.keys;
    EXPECT_EQ(byte, 7) << c.keys;
    EXPECT_EQ(accept, c.acceptAfter) << c.keys;
  }
}

TEST_F(NumberFieldTest, OnceRefusedForRangeEveryTypedChangeIsRefused) {
  Edit("text:99 Del Enter");
  ASSERT_FALSE(accept);
  // 20 lies within 0 to 63 and is refused only because accept is still false from the 99.
  EXPECT_EQ(Edit("text:20 Del Enter"), KeyNone);
  EXPECT_EQ(table[1].Value, "  7");
  EXPECT_EQ(Edit("Up"), KeyUp) << "keys that change nothing pass";
}

TEST_F(NumberFieldTest, UnchangedTextPassesTheKeyThrough) {
  EXPECT_EQ(Edit("F6"), KeyF6);
  EXPECT_EQ(Beeps(), 0);
  EXPECT_EQ(table[1].Value, "  7");
}

TEST(ParseDecimalTest, AcceptsBlanksAroundADecimalNumberOnly) {
  struct Case {
    const char* text;
    bool ok;
    int n;
  };
  // The range is that of a signed 16-bit number, so 32767 passes and 32768 does not. Blanks may
  // stand at either end but not between digits, and blanks or a sign alone are no number. The last
  // case is too big even for a 32-bit int, so it must be refused and not wrap round.
  for (const Case c : {Case{" 12", true, 12}, Case{"12 ", true, 12}, Case{"007", true, 7}, Case{"-3", true, -3},
                       Case{"+5", true, 5}, Case{"32767", true, 32767}, Case{"-32768", true, -32768},
                       Case{"32768", false, 0}, Case{"", false, 0}, Case{"   ", false, 0}, Case{"1 2", false, 0},
                       Case{"1A", false, 0}, Case{"-", false, 0}, Case{"99999999999999", false, 0}}) {
    int n = 0;
    EXPECT_EQ(ParseDecimal(c.text, n), c.ok) << '"' << c.text << '"';
    // The number is compared only after a success; what a refused text leaves in n is not laid
    // down here.
    if (c.ok) {
      EXPECT_EQ(n, c.n) << c.text;
    }
  }
}

}  // namespace
