/*
 * Checks what a ScreenReporter shows for a notice, for the end of a bus exchange and for a
 * question. The fixture draws an empty framed screen first, so the texts and beeps a test finds
 * come from its own calls. Notices and questions are tables of cases, each table run through one
 * parameterized test. A notice is judged by the held message lines and the beep count, a question
 * by a dump of the screen and by the answer that a scripted key brings back.
 */
#include "ui/screen_reporters.h"

#include <gtest/gtest.h>

#include <string>

#include "case_names.h"
#include "radiolink/bus_transaction.h"
#include "screen/keyboard.h"
#include "screen/text_screen.h"
#include "support/headless_test.h"
#include "ui/menu_bars.h"
#include "ui/status_prompt.h"

namespace {

class ScreenReporterTest : public HeadlessTest {
 protected:
  // The base fixture is set up first because the calls after it already draw. The whole screen is
  // selected for the clear and the frame, and the work region last, so reporter calls start from
  // there.
  void SetUp() override {
    HeadlessTest::SetUp();
    SelectRegion(WholeScreenRegion);
    SetColorsNormal();
    ClearRegion();
    DrawScreenFrame();
    SelectRegion(WorkRegion);
  }
  ScreenReporter reporter;
};

// Each notice's words and effects, as the screens always showed them: a row
// out of its place in the table shows here as another notice's text.
struct NoticeCase {
  const char* name;
  LinkNotice notice;
  const char* line1;
  const char* line2;
  bool beeps;
};

// gtest finds PrintTo through the argument's type, so it has to stay in the namespace of
// NoticeCase; failures then print the case name instead of raw bytes.
void PrintTo(const NoticeCase& c, std::ostream* os) { *os << c.name; }

class NoticeTest : public ScreenReporterTest, public ::testing::WithParamInterface<NoticeCase> {};

TEST_P(NoticeTest, ShowsItsTwoLinesAndBeepsWhenItRefuses) {
  const NoticeCase& c = GetParam();
  reporter.Notice(c.notice);
  // The held lines are compared whole, so the leading space of a second line counts.
  EXPECT_EQ(gMessageLines.StatusLine1, c.line1);
  EXPECT_EQ(gMessageLines.StatusLine2, c.line2);
  EXPECT_EQ(Beeps(), c.beeps ? 1 : 0);
}

// HighSpeedRefused alone expects no beep: it tells of a slower speed in use, not of an action
// turned down. RefusedWhileKeyed expects an empty second line.
INSTANTIATE_TEST_SUITE_P(
    Notices, NoticeTest,
    ::testing::Values(
        NoticeCase{"HighSpeedRefused", LinkNotice::HighSpeedRefused, "Serial Adapter Too Slow For 9600 Baud.",
                   " Radio Kept At 1200 Baud.", false},
        NoticeCase{"NoTestFrequency", LinkNotice::NoTestFrequency, "No Test Frequency For This Model.",
                   " Transmitter NOT Keyed.", true},
        NoticeCase{"RefusedWhileKeyed", LinkNotice::RefusedWhileKeyed, "Function Not Available While Keyed.", "",
                   true},
        NoticeCase{"BlockApart", LinkNotice::BlockApart, "Block Does Not Match Its Checksum!",
                   " Restore It With: vxlink restore", true},
        NoticeCase{"NothingWrittenOverApartBlock", LinkNotice::NothingWrittenOverApartBlock,
                   "Nothing Written To Radio.", " Restore It With: vxlink restore", true},
        NoticeCase{"RadioNotIdentified", LinkNotice::RadioNotIdentified, "Radio Not Identified: Nothing Written.",
                   " Leave The Screen And Open It Again.", true},
        NoticeCase{"RadioNotAnswering", LinkNotice::RadioNotAnswering, "Radio Not Responding:",
                   " Nothing Written To Radio.", true},
        NoticeCase{"RadioRestarted", LinkNotice::RadioRestarted, "Radio Restarted: Its Block Put Back.",
                   " Leave The Screen And Open It Again.", true},
        NoticeCase{"PointerPastEnd", LinkNotice::PointerPastEnd, "Radio Pointer Runs Past FFFF.",
                   " Nothing Written To Radio.", true},
        NoticeCase{"PointerIntoBlock", LinkNotice::PointerIntoBlock, "Radio Pointer Aims Into A Block.",
                   " Nothing Written To Radio.", true},
        NoticeCase{"ControlBlockUnusable", LinkNotice::ControlBlockUnusable, "Radio Control Block Not Usable:",
                   " Nothing Written To Radio.", true}),
    CaseName());

TEST_F(ScreenReporterTest, ABusErrorIsToldWithItsCodeAndAnEndWithoutOneClearsTheLine) {
  reporter.ExchangeEnded(BusNak);
  EXPECT_EQ(gMessageLines.StatusLine1, "Serial Bus Error:");
  EXPECT_EQ(gMessageLines.StatusLine2, BusErrorText(BusNak));
  reporter.ExchangeEnded(BusOk);
  // Read from the screen cells, not the held text: row 4, columns 42 to 79, is the first status
  // line.
  EXPECT_EQ(ScreenText(4, 42, 38), std::string(38, ' '));
}

// Each question in its box, with the keys it offers; the key that answers it
// is the answer.
struct QuestionCase {
  const char* name;
  Question question;
  // Looked for anywhere on the screen, so a fragment such as "Checksum" is enough.
  const char* firstLine;
  const char* keys;  // the key strip, trimmed
  const char* key;
  Answer answer;
};

void PrintTo(const QuestionCase& c, std::ostream* os) { *os << c.name; }

class QuestionTest : public ScreenReporterTest, public ::testing::WithParamInterface<QuestionCase> {};

TEST_P(QuestionTest, AsksInItsBoxAndTheKeyIsTheAnswer) {
  const QuestionCase& c = GetParam();
  // No key is scripted yet, so Ask runs out of script while it waits, and its box is still on the
  // screen for the two searches below.
  EXPECT_TRUE(RunUntilScriptEnds([&] { reporter.Ask(c.question); }));
  EXPECT_NE(GridDump().find(c.firstLine), std::string::npos) << GridDump();
  EXPECT_NE(GridDump().find(c.keys), std::string::npos) << GridDump();

  Keys(c.key);
  // Starts as the opposite of the expected answer, so the last check cannot pass unless Ask really
  // returned one.
  Answer answer = c.answer == Answer::Quit ? Answer::Continue : Answer::Quit;
  EXPECT_FALSE(RunUntilScriptEnds([&] { answer = reporter.Ask(c.question); }));
  EXPECT_EQ(answer, c.answer);
}

// WriteOverApartBlock appears twice to cover both ways out: F2 goes on and F10 quits.
// BlockLeftApart shows the order of its texts: the radio's number, given second, comes before the
// block names, given first.
INSTANTIATE_TEST_SUITE_P(
    Questions, QuestionTest,
    ::testing::Values(
        QuestionCase{"RadioNotConnected", {Question::RadioNotConnected}, "Radio MUST Be Connected", "CONTINUE", "F2",
                     Answer::Continue},
        QuestionCase{"BlocksApart", {Question::BlocksApart, "Identity, Band Limits"}, "Identity, Band Limits",
                     "CONTINUE", "F2", Answer::Continue},
        QuestionCase{"WriteOverApartBlockGoesOn", {Question::WriteOverApartBlock}, "Checksum", "ABORT", "F2",
                     Answer::Continue},
        QuestionCase{"WriteOverApartBlockRefused", {Question::WriteOverApartBlock}, "Checksum", "ABORT", "F10",
                     Answer::Quit},
        QuestionCase{"BlockLeftApart", {Question::BlockLeftApart, "Band Limits", "527H041902", "B600.ARC"},
                     "Radio 527H041902: Band Limits", "CONTINUE", "F2", Answer::Continue}),
    CaseName());

}  // namespace
