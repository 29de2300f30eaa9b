// The bandwidth screen against the simulated radio: what it shows where, how
// the limits step, which typed text counts, and what F8 puts in the radio.
#include <gtest/gtest.h>

#include <string>

#include "case_names.h"
#include "files/configuration.h"
#include "files/model_info.h"
#include "radio_info_fixture.h"
#include "radioinfo/bandwidth_screen.h"
#include "screen/keyboard.h"
#include "screen/text_screen.h"
#include "ui/menu_bar_numbers.h"
#include "ui/menu_bars.h"
#include "ui/status_prompt.h"

namespace {

constexpr uint16_t kBlock = 0xB667;
constexpr uint16_t kChecksum = 0xB693;
constexpr uint8_t kWrite = 'Y';

// Screen rows and columns of the four limit values.
struct Place { int row, col; };
constexpr Place kTxLower{17, 39}, kTxUpper{17, 59}, kRxLower{18, 39}, kRxUpper{18, 59};
constexpr Place kLimitPlaces[] = {kTxLower, kTxUpper, kRxLower, kRxUpper};

class BandwidthTest : public RadioInfoTest {
 protected:
  bool Run(const std::string& keys) {
    Script(keys);
    return RunScreen([] { BandwidthScreen(kViewMenuBar); });
  }
  std::string At(Place p, int len = 9) const { return ScreenText(p.row, p.col, len); }
  std::string StatusLine() const { return ScreenText(4, 42, 38); }
  uint16_t Word(uint16_t address) const { return radio_->PeekWord(address); }
  // Which of the four limits the editor is on (1..4), 0 for none.
  int EditedLimit() const {
    SetColorsReverse();
    const uint8_t reverse = gTextScreen.CurrentAttribute;
    SetColorsNormal();
    int found = 0;
    for (int i = 0; i < 4; ++i) {
      if (AttrAt(kLimitPlaces[i].row, kLimitPlaces[i].col) == reverse) found = found ? -1 : i + 1;
    }
    return found;
  }
};

TEST_F(BandwidthTest, ShowsTheLimitsInMhzUnderTheirHeadings) {
  UseRadio(RadioModel::Vx29);  // base 136 MHz, second transmit pair selected
  ASSERT_TRUE(Run(""));
  EXPECT_EQ(ScreenText(9, 25, 17), "RADIO INFORMATION");
  EXPECT_EQ(ScreenText(10, 25, 17), std::string(17, '\xC4'));
  EXPECT_EQ(ScreenText(15, 41, 5), "Lower");
  EXPECT_EQ(ScreenText(16, 41, 5), std::string(5, '\xC4'));
  EXPECT_EQ(ScreenText(15, 61, 5), "Upper");
  EXPECT_EQ(ScreenText(17, 21, 15), "Tx Bandwidth = ");
  EXPECT_EQ(ScreenText(18, 21, 15), "Rx Bandwidth = ");
  EXPECT_EQ(At(kTxLower), "150.00000");
  EXPECT_EQ(At(kTxUpper), "174.00000");
  EXPECT_EQ(At(kRxLower), "136.00000");
  EXPECT_EQ(At(kRxUpper), "174.00000");
  EXPECT_EQ(ScreenText(2, 42, 37), "Use UP / DOWN Arrows To Adjust Value.");
  EXPECT_NE(RowText(24).find("PROGRAM"), std::string::npos);
  EXPECT_NE(RowText(5).find(":BW PROG"), std::string::npos);
  EXPECT_EQ(EditedLimit(), 1);
  // The opening read moved both sides to 9600 bits per second.
  EXPECT_EQ(Radio().BitRate(), 9600u);
}

struct StepCase {
  const char* keys;
  const char* shown;  // transmit lower afterwards
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.keys; }

class BandwidthStepTest : public BandwidthTest, public ::testing::WithParamInterface<StepCase> {};

// VX29: base 136 MHz; the field starts at 150.00000.
TEST_P(BandwidthStepTest, StepsByFiveKilohertzBetweenTheClamps) {
  UseRadio(RadioModel::Vx29);
  ASSERT_TRUE(Run(GetParam().keys));
  EXPECT_EQ(At(kTxLower, 10), std::string(GetParam().shown) + std::string(10 - std::string(GetParam().shown).size(), ' '));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BandwidthStepTest,
    ::testing::Values(StepCase{"Up", "150.00500"}, StepCase{"Down Down", "149.99000"},
                      StepCase{"text:136.0012 Enter S-Tab Up", "136.00620"},    // odd remainder kept
                      StepCase{"text:136.0062 Enter S-Tab Down", "136.00120"},
                      StepCase{"text:136.0049 Enter S-Tab Down", "136.00000"},  // within 5 kHz of the base
                      StepCase{"text:135.5 Enter S-Tab Down", "136.00000"},     // below the base
                      StepCase{"text:463.672 Enter S-Tab Up", "463.67500"},     // the top of the word
                      StepCase{"text:463.672 Enter S-Tab Up Up Up", "463.67500"},
                      StepCase{"text:999 Up", "150.00500"}),
    CaseName());  // typed text dropped: stepped from 150

TEST_F(BandwidthTest, AValueThatGrowsOrShrinksLeavesNoStaleCells) {
  Radio().Poke(0xB669, 36000 >> 8);  // base 900 MHz
  Radio().Poke(0xB66A, 36000 & 0xFF);
  Radio().Poke(0xB66B, 19999 >> 8);  // transmit lower 999.995 MHz
  Radio().Poke(0xB66C, 19999 & 0xFF);
  FixChecksums(Radio().Memory());
  ASSERT_TRUE(Run("Up"));
  EXPECT_EQ(ScreenText(17, 37, 13), " 1000.00000  ");  // centred one column further left
  ASSERT_TRUE(Run("Up Down"));
  EXPECT_EQ(ScreenText(17, 37, 13), "  999.99500  ");
  ASSERT_TRUE(Run("Tab Tab text:999.995 Enter S-Tab Up Down"));
  EXPECT_EQ(ScreenText(18, 39, 11), "999.99500  ");  // after the blank label
}

struct MoveCase {
  const char* keys;
  int limit;  // 1 tx lower, 2 tx upper, 3 rx lower, 4 rx upper
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.keys; }

class BandwidthMoveTest : public BandwidthTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(BandwidthMoveTest, TabAndShiftTabWrapAroundTheFourLimits) {
  ASSERT_TRUE(Run(GetParam().keys));
  EXPECT_EQ(EditedLimit(), GetParam().limit);
}

INSTANTIATE_TEST_SUITE_P(Cases, BandwidthMoveTest,
                         ::testing::Values(MoveCase{"Tab", 2}, MoveCase{"Tab Tab Tab", 4},
                                           MoveCase{"Tab Tab Tab Tab", 1}, MoveCase{"S-Tab", 4},
                                           MoveCase{"S-Tab S-Tab", 3}, MoveCase{"Enter Enter", 3},
                                           MoveCase{"Up Down F2 F9", 1}),
                         CaseName());

TEST_F(BandwidthTest, TypedTextCountsOnlyOnceAccepted) {
  // VX27: base 403 MHz, transmit lower 403.00000 in the first pair.
  const std::vector<uint8_t> before = Memory(kBlock, 44);
  ASSERT_TRUE(Run("text:404 F8"));
  EXPECT_EQ(At(kTxLower), "403.00000") << "the typed text left the screen";
  EXPECT_EQ(Memory(kBlock, 44), before) << "the previous value was programmed";
  EXPECT_EQ(CountRequests(kWrite, kBlock), 1);

  ASSERT_TRUE(Run("text:404 Tab F8"));
  EXPECT_EQ(At(kTxLower), "404.00000");
  EXPECT_EQ(Word(0xB66B), 200);
}

TEST_F(BandwidthTest, ProgramsTheSelectedPairAndAChecksumThatSumsToZero) {
  for (const int value : {0x00, 0x40, 0xBF, 0xFF}) {
    SCOPED_TRACE(value);
    const uint8_t selector = static_cast<uint8_t>(value);
    UseRadio(RadioModel::Vx27);
    Radio().Poke(0x0004, selector);
    const std::vector<uint8_t> before = Memory(kBlock, 44);
    const bool second = (selector & 0x40) != 0;
    // Both pairs start from different words so that the shown pair is plain.
    ASSERT_TRUE(Run("text:404.0062 Tab text:410 Tab text:403.0088 Tab text:420 Tab F8"));
    const uint16_t changed = second ? 0xB66F : 0xB66B, kept = second ? 0xB66B : 0xB66F;
    EXPECT_EQ(Word(changed), 201);      // 1.0062 MHz: 201.24 steps, rounded
    EXPECT_EQ(Word(changed + 2), 1400);
    EXPECT_EQ(Memory(kept, 4), std::vector<uint8_t>(before.begin() + (kept - kBlock), before.begin() + (kept - kBlock) + 4));
    EXPECT_EQ(Word(0xB673), 2);         // 8.8 kHz rounds to two steps
    EXPECT_EQ(Word(0xB675), 3400);
    EXPECT_EQ(Memory(kBlock, 2), std::vector<uint8_t>(before.begin(), before.begin() + 2));
    EXPECT_EQ(Memory(0xB677, 28), std::vector<uint8_t>(before.begin() + 16, before.end()));
    EXPECT_EQ(SumOf(kBlock, 45), 0);
    EXPECT_EQ(StatusLine().substr(0, 30), "Radio Programmed And Verified.");
    // Stepping keeps the remainder on the screen; only the radio holds the rounded value.
    EXPECT_EQ(At(kTxLower), "404.00620");
  }
}

struct RefusalCase {
  const char* keys;
  const char* status;
  int limit;  // the field the editor is on afterwards
  const char* why;  // the status line's second row: the field and what it may hold
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.keys; }

// The model as identification leaves it: VX27U1, 403.0 to 470.0 MHz.
class BandwidthRefusalTest : public BandwidthTest, public ::testing::WithParamInterface<RefusalCase> {
 protected:
  void SetUp() override {
    BandwidthTest::SetUp();
    for (FrequencyPair& p : gModel.ModelInfo.FrequencyLimits) p = {403.0, 470.0};
  }
};

TEST_P(BandwidthRefusalTest, FieldsTheBlockCannotHoldAreRefusedAndNothingIsWritten) {
  const std::vector<uint8_t> before = Memory(kBlock, 45);
  const int beeps = Beeps();
  ASSERT_TRUE(Run(GetParam().keys));
  EXPECT_EQ(StatusLine().substr(0, std::string(GetParam().status).size()), GetParam().status);
  EXPECT_EQ(gMessageLines.StatusLine2, GetParam().why);
  EXPECT_GT(Beeps(), beeps);
  EXPECT_EQ(CountRequests(kWrite, kBlock), 0);
  EXPECT_EQ(CountRequests(kWrite, kChecksum), 0);
  EXPECT_EQ(Memory(kBlock, 45), before);
  EXPECT_EQ(EditedLimit(), GetParam().limit);
  EXPECT_TRUE(ArchiveFiles().empty());
}

// VX27: base 403 MHz, so the block holds 403.000 .. 730.675 MHz.
INSTANTIATE_TEST_SUITE_P(
    Cases, BandwidthRefusalTest,
    ::testing::Values(
        RefusalCase{"text:ABC Enter F8", "Not A Valid Entry.", 1, " Tx Lower: Enter Frequency In MHz."},
        RefusalCase{"Tab Tab text:4O3 Enter F8", "Not A Valid Entry.", 3, " Rx Lower: Enter Frequency In MHz."},
        RefusalCase{"Del Del Del Del Del Del Del Del Del Tab F8", "Not A Valid Entry.", 1,
                    " Tx Lower: Enter Frequency In MHz."},
        RefusalCase{"Tab text:402.9 Tab F8", "Value Out Of Range.", 2, " Tx Upper: 403.0000 To 730.6750 MHz."},
        RefusalCase{"Tab Tab Tab text:730.68 Tab F8", "Value Out Of Range.", 4, " Rx Upper: 403.0000 To 730.6750 MHz."},
        RefusalCase{"text:-403 Enter F8", "Value Out Of Range.", 1, " Tx Lower: 403.0000 To 730.6750 MHz."},
        // Inside the block's reach, outside the model's 403-470 MHz.
        RefusalCase{"Tab text:480.0 Tab F8", "Value Out Of Range.", 2, " Tx Upper: 403.0000 To 470.0000 MHz."},
        RefusalCase{"text:420 Tab text:410 Tab F8", "Value Out Of Range.", 1, " Tx Lower Above Tx Upper."}),
    CaseName());

// The field's name and the range's words in the language of the configuration.
TEST_F(BandwidthRefusalTest, TheRefusalIsToldInTheConfiguredLanguage) {
  gConfig.Language = 2;
  ASSERT_TRUE(Run("Tab text:480.0 Tab F8"));
  EXPECT_EQ(gMessageLines.StatusLine2, " Tx Sup.: 403.0000 A 470.0000 MHz.");
  EXPECT_EQ(CountRequests(kWrite, kBlock), 0);
}

TEST_F(BandwidthTest, ArchivesTheBlockAsReadBeforeTheFirstWrite) {
  const std::vector<uint8_t> before = Memory(kBlock, 45);
  ASSERT_TRUE(Run("text:404 Tab F8 wait text:405 Tab F8"));
  EXPECT_EQ(Word(0xB66D), 400);  // the second programming went through as well
  const std::vector<std::string> files = ArchiveFiles();
  ASSERT_EQ(files.size(), 1u) << "one archive per visit: the block as first read";
  EXPECT_EQ(files[0].substr(0, 25), "527H041902_B667_19950922_");
  const BlockArchive a = ReadArchive(files[0]);
  EXPECT_EQ(a.model, "VX27");
  EXPECT_EQ(a.serial, "527H041902");
  EXPECT_EQ(a.address, kBlock);
  EXPECT_EQ(a.block, std::vector<uint8_t>(before.begin(), before.begin() + 44));
  EXPECT_EQ(a.checksum, before[44]);
}

TEST_F(BandwidthTest, LimitsNotReadAreBlankInLineAndNotStepped) {
  Arm("noreply", 3, 5);
  ASSERT_TRUE(Run(""));
  for (const Place p : kLimitPlaces) EXPECT_EQ(At(p, 11), std::string(11, ' ')) << p.row << "," << p.col;

  const int beeps = Beeps();
  Arm("noreply", 3, 5);
  ASSERT_TRUE(Run("Up Tab Down"));
  EXPECT_EQ(Beeps(), beeps + 2);
  for (const Place p : kLimitPlaces) EXPECT_EQ(At(p), std::string(9, ' '));
  EXPECT_EQ(StatusLine().substr(0, 36), "Radio Not Read: Programming Refused.");

  // The radio answers again: F8 reads it and shows its limits.
  Arm("noreply", 3, 5);
  ASSERT_TRUE(Run("F8 wait"));
  EXPECT_EQ(At(kTxLower), "403.00000");
  EXPECT_EQ(At(kRxLower).substr(0, 3), "403");
}

TEST_F(BandwidthTest, F10AndEscapeLeaveWithoutWritingAndResetTheLink) {
  for (const char* key : {"F10", "Esc"}) {
    SCOPED_TRACE(key);
    UseRadio(RadioModel::Vx27);
    ASSERT_FALSE(Run(std::string("text:404 Tab ") + key));
    EXPECT_EQ(CountRequests(kWrite, kBlock), 0);
    ASSERT_FALSE(Radio().Requests().empty());
    EXPECT_EQ(Radio().Requests().back().opcode, '#');
    EXPECT_EQ(gKeyboard.CurrentKey, std::string(key) == "Esc" ? KeyLeave : KeyNone);
    EXPECT_EQ(gMenuState.EscapePending, std::string(key) == "Esc");
  }
}

}  // namespace
