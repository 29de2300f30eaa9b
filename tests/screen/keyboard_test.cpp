#include <gtest/gtest.h>

#include <string>

#include "case_names.h"
#include "screen/keyboard.h"
#include "support/headless_test.h"

namespace {

class KeyboardTest : public HeadlessTest {
 protected:
  // Reads one key in mode into a variable that starts as KeyNone.
  KeyCode Read(int mode) {
    KeyCode key = KeyNone;
    ReadKeyCode(key, mode);
    return key;
  }
};

struct KeyCase {
  int mode;
  const char* keys;
  KeyCode want;  // KeyNone: the wait ended with the variable untouched
  int beeps;
};

std::ostream& operator<<(std::ostream& os, const KeyCase& c) {
  return os << "mode " << c.mode << " keys \"" << c.keys << "\"";
}

class ReadKeyCodeTest : public KeyboardTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ReadKeyCodeTest, MapsAcceptedKeysAndBeepsAtRefusedOnes) {
  const KeyCase c = GetParam();
  gKeyboard.TxTimeLeft = 18000;
  gKeyboard.LastHundredths = static_cast<uint16_t>(ClockHundredths());
  Keys(c.keys);
  EXPECT_EQ(static_cast<int>(Read(c.mode)), static_cast<int>(c.want));
  EXPECT_EQ(Beeps(), c.beeps);
  EXPECT_TRUE(World().ScriptEmpty()) << "the key that ended the wait was the last one";
}

INSTANTIATE_TEST_SUITE_P(
    Navigation, ReadKeyCodeTest,
    ::testing::Values(KeyCase{7, "F1", KeyF1, 0}, KeyCase{7, "F3", KeyF3, 0}, KeyCase{7, "F10", KeyF10, 0},
                      KeyCase{7, "S-Tab", KeyShiftTab, 0}, KeyCase{7, "8", KeyStepUp, 0},
                      KeyCase{7, "2", KeyStepDown, 0}, KeyCase{7, "q F2", KeyF2, 1},
                      KeyCase{7, "C-Q", KeyShiftF10, 0}, KeyCase{7, "S-F10", KeyShiftF10, 0},
                      KeyCase{7, "S-F1", KeyShiftF1, 0}, KeyCase{7, "S-F2 Enter", KeyEnter, 1},
                      KeyCase{7, "Esc", KeyEscape, 0}, KeyCase{7, "Tab", KeyTab, 0},
                      KeyCase{7, "PgUp", KeyPageUp, 0}, KeyCase{7, "PgDn", KeyPageDown, 0},
                      KeyCase{7, "Up", KeyUp, 0}, KeyCase{7, "Down", KeyDown, 0}, KeyCase{7, "Left", KeyLeft, 0},
                      KeyCase{7, "Right", KeyRight, 0}, KeyCase{7, "Home Ins Del BS 4 F4", KeyF4, 5},
                      KeyCase{8, "F8", KeyF8, 0}, KeyCase{8, "C-C a Esc", KeyEscape, 2}),
    CaseName());

INSTANTIATE_TEST_SUITE_P(
    Arrows, ReadKeyCodeTest,
    ::testing::Values(KeyCase{1, "8", KeyUp, 0}, KeyCase{1, "2", KeyDown, 0}, KeyCase{1, "4", KeyLeft, 0},
                      KeyCase{1, "6", KeyRight, 0}, KeyCase{1, "Up", KeyUp, 0}, KeyCase{1, "Right", KeyRight, 0},
                      KeyCase{1, "Esc", KeyEscape, 0}, KeyCase{1, "PgUp F2 Enter a Down", KeyDown, 4},
                      KeyCase{5, "Left", KeyLeft, 0}, KeyCase{5, "a", KeyNone, 0},
                      KeyCase{5, "PgUp Esc", KeyNone, 1}, KeyCase{5, "8", KeyNone, 0}),
    CaseName());

INSTANTIATE_TEST_SUITE_P(
    Choices, ReadKeyCodeTest,
    ::testing::Values(KeyCase{6, "n", KeyN, 0}, KeyCase{6, "N", KeyN, 0}, KeyCase{6, "F1", KeyF1, 0},
                      KeyCase{6, "F10", KeyF10, 0}, KeyCase{6, "Esc Enter F2 y n", KeyN, 4},
                      KeyCase{2, "F5", KeyNone, 0}, KeyCase{3, "z", KeyNone, 0}, KeyCase{0, "Up", KeyNone, 0},
                      KeyCase{9, "Esc", KeyNone, 0}),
    CaseName());

TEST_F(KeyboardTest, ExtendedCodesWithoutNamedKeys) {
  for (const auto& [scan, want] : {std::pair<uint8_t, KeyCode>{160, KeyUp}, {164, KeyDown}, {27, KeyEscape}}) {
    World().PushPause(kKeyGapMs);
    World().PushExtended(scan);
    EXPECT_EQ(static_cast<int>(Read(7)), static_cast<int>(want)) << int(scan);
  }
  World().PushPause(kKeyGapMs);
  World().PushExtended(160);
  Keys("Up");
  EXPECT_EQ(static_cast<int>(Read(1)), static_cast<int>(KeyUp));
  EXPECT_EQ(Beeps(), 1) << "160 is an arrow only in modes 7 and 8";
}

TEST_F(KeyboardTest, RefusedKeyLeavesVariableAsItWas) {
  KeyCode key = KeyF5;
  Keys("q");
  EXPECT_TRUE(RunUntilScriptEnds([&] { ReadKeyCode(key, 7); }));
  EXPECT_EQ(key, KeyF5);
  EXPECT_EQ(Beeps(), 1);
}

TEST_F(KeyboardTest, LoneZeroIsAnOrdinaryCharacter) {
  World().PushPause(kKeyGapMs);
  World().PushChar(0);
  Keys("F2");
  EXPECT_EQ(Read(7), KeyF2);
  EXPECT_EQ(Beeps(), 1);
}

TEST_F(KeyboardTest, TypeAheadIsDiscardedUpToFifteenCharacters) {
  for (int i = 0; i < 15; ++i) World().PushChar('q');
  Keys("F2");
  EXPECT_EQ(Read(7), KeyF2);
  EXPECT_EQ(Beeps(), 0);

  for (int i = 0; i < 15; ++i) World().PushChar('q');
  World().PushChar(13);
  EXPECT_EQ(Read(7), KeyEnter) << "the sixteenth waiting character is read";
}

TEST_F(KeyboardTest, TimeoutModeReturnsAtOnceWhenTimeHasRunOut) {
  gKeyboard.TxTimeLeft = 0;
  gKeyboard.LastHundredths = static_cast<uint16_t>(ClockHundredths());
  Keys("q");
  const size_t scripted = World().ScriptLength();
  EXPECT_EQ(Read(8), KeyTimeout);
  EXPECT_EQ(World().ScriptLength(), scripted) << "the keyboard was not looked at";
  EXPECT_EQ(World().ElapsedMs(), 0u);
}

TEST_F(KeyboardTest, TimeoutModeCountsDownWhileWaiting) {
  gKeyboard.TxTimeLeft = 300;
  gKeyboard.LastHundredths = static_cast<uint16_t>(ClockHundredths());
  Pause(10000);
  Keys("F2");
  EXPECT_EQ(Read(8), KeyTimeout);
  EXPECT_GE(World().ElapsedMs(), 3000u);
  EXPECT_LE(World().ElapsedMs(), 3100u);
  EXPECT_LT(gKeyboard.TxTimeLeft, 1);
}

TEST_F(KeyboardTest, TimeoutModeKeyBeforeRunOutKeepsTimeLeft) {
  gKeyboard.TxTimeLeft = 18000;
  gKeyboard.LastHundredths = static_cast<uint16_t>(ClockHundredths());
  Pause(2500);
  Keys("F3");
  EXPECT_EQ(Read(8), KeyF3);
  EXPECT_NEAR(gKeyboard.TxTimeLeft, 18000 - 251, 6);
}

TEST_F(KeyboardTest, OtherModesDoNotCountDown) {
  gKeyboard.TxTimeLeft = 0;
  Keys("F2");
  EXPECT_EQ(Read(7), KeyF2);
  EXPECT_EQ(gKeyboard.TxTimeLeft, 0);
}

struct CountdownCase {
  int last, now, elapsed;
};

void PrintTo(const CountdownCase& c, std::ostream* os) { *os << "last " << c.last << " now " << c.now; }

class CountDownTest : public KeyboardTest, public ::testing::WithParamInterface<CountdownCase> {};

TEST_P(CountDownTest, CountsHundredthsAcrossTheSecond) {
  const CountdownCase c = GetParam();
  World().SetTimeOfDay(10, 0, 0, c.now);
  gKeyboard.LastHundredths = static_cast<uint16_t>(c.last);
  gKeyboard.TxTimeLeft = 1000;
  EXPECT_FALSE(CountDownTxTime());
  EXPECT_EQ(gKeyboard.TxTimeLeft, 1000 - c.elapsed);
  EXPECT_EQ(gKeyboard.LastHundredths, c.now);
}

INSTANTIATE_TEST_SUITE_P(Steps, CountDownTest,
                         ::testing::Values(CountdownCase{97, 3, 6}, CountdownCase{10, 10, 0},
                                           CountdownCase{0, 99, 99}, CountdownCase{50, 20, 70},
                                           CountdownCase{99, 0, 1}),
                         CaseName());

TEST_F(KeyboardTest, CountdownRunsOutBelowOne) {
  World().SetTimeOfDay(10, 0, 0, 40);
  gKeyboard.LastHundredths = 30;
  for (const auto& [left, runOut] : {std::pair{11, false}, {10, true}, {-5, true}}) {
    gKeyboard.LastHundredths = 30;
    gKeyboard.TxTimeLeft = left;
    EXPECT_EQ(CountDownTxTime(), runOut) << left;
  }
}

TEST_F(KeyboardTest, DelaySleepsWholeHundredthsAndIgnoresKeys) {
  for (const auto& [ms, slept] : {std::pair<int, uint64_t>{5, 0}, {9, 0}, {0, 0}, {-100, 0}, {10, 10},
                                  {15, 10}, {2000, 2000}, {32767, 32760}}) {
    Keys("F2");
    const uint64_t before = World().ElapsedMs();
    DelayMs(ms);
    EXPECT_EQ(World().ElapsedMs() - before, slept) << ms;
    EXPECT_FALSE(World().ScriptEmpty());
  }
}

TEST_F(KeyboardTest, BeepRingsThePlatform) {
  Beep();
  Beep();
  EXPECT_EQ(Beeps(), 2);
}

TEST_F(KeyboardTest, UpperCaseLetterChangesOnlyLetters) {
  const std::string in = "az AZ`{@[09\xe1\x81";
  const std::string want = "AZ AZ`{@[09\xe1\x81";
  for (size_t i = 0; i < in.size(); ++i) EXPECT_EQ(UpperCaseLetter(in[i]), want[i]) << i;
}

}  // namespace
