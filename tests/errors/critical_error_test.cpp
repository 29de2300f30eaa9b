#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "errors/critical_error.h"
#include "faulty_file_system.h"
#include "files/configuration.h"
#include "files/model_info.h"
#include "headless_test.h"
#include "platform/file_system.h"
#include "scratch_dir.h"
#include "screen/color_scheme.h"
#include "screen/keyboard.h"
#include "screen/text_screen.h"
#include "ui/popups.h"

namespace {

// Interior line k of the box is screen row 10 + k; interior column c is
// screen column 15 + c.
constexpr int kRow0 = 10;
constexpr int kCol0 = 15;

class CriticalErrorBox : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    // Something under the box in several attributes, to see it come back.
    SelectRegion(WholeScreenRegion);
    for (int row = 1; row <= 25; ++row) {
      SetColors(row % 16, row % 8);
      MoveCursor(1, row);
      WriteText(std::string(79, static_cast<char>('A' + row)));
    }
    SelectRegion(WorkRegion);
    SetColors(11, 1);
    before_ = Snapshot();
    InstallCriticalErrorHandler();
  }
  std::vector<Cell> Snapshot() {
    std::vector<Cell> cells;
    for (int row = 0; row < 25; ++row)
      for (int col = 0; col < 80; ++col) cells.push_back(World().Video().Get(row, col));
    return cells;
  }
  // Interior line k, trimmed of the box's blanks and BlankText cells.
  std::string BoxLine(int k) const {
    std::string s = ScreenText(kRow0 + k, kCol0 + 1, 50);
    for (char& c : s) if (c == '\0') c = ' ';
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
  }
  // Raises the error as a file operation would, stopping while the box waits.
  void ShowWaiting(int code, bool onPrinter = false) {
    EXPECT_TRUE(RunUntilScriptEnds([&] { RaiseCriticalError(code, onPrinter); }));
  }
  std::vector<Cell> before_;
};

TEST_F(CriticalErrorBox, ErrorsWithAdviceOfferRetryAndAbort) {
  struct Case { int code; const char* code_line; const char* line6; const char* line7; const char* line8; };
  const Case cases[] = {
      {19, "Error Code -  19", "Attempt to Write to WRITE PROTECTED Disk !!",
       "Remove Write Protect Tab And Re-Insert Disk Into", "Disk Drive. When Ready"},
      {21, "Error Code -  21", "Disk Drive Not Ready !!", "Insert Disk Into Appropriate Disk Drive.", "When Ready"},
      {25, "Error Code -  25", "Head Seek Error !!", "Retry Operation or Continue", "When Ready"},
      {26, "Error Code -  26", "Unknown Disk Type !!", "Insert a FORMATTED Disk Into Disk Drive.", "When Ready"},
      {27, "Error Code -  27", "Sector Not Found !!", "Insert a FORMATTED Disk Into Disk Drive.", "When Ready"},
      {28, "Error Code -  28", "Printer Out Of Paper !!", "Load Paper into Printer.", "When Ready"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    ShowWaiting(c.code, c.code == 28);
    EXPECT_EQ(BoxLine(1), "A System Error Has Been Encountered");
    EXPECT_EQ(BoxLine(2), "<----------------------------------->");
    EXPECT_EQ(BoxLine(3), "");
    EXPECT_EQ(BoxLine(4), c.code_line);
    EXPECT_EQ(BoxLine(6), c.line6);
    EXPECT_EQ(BoxLine(7), c.line7);
    EXPECT_EQ(BoxLine(8), c.line8);
    EXPECT_EQ(BoxLine(9), "Press F2-Retry or F10-Abort Operation");
    EXPECT_TRUE(gCriticalErrors.RetryAllowed);
    EXPECT_TRUE(gCriticalErrors.FailAllowed);
    EXPECT_FALSE(gCriticalErrors.TerminateAllowed);
    CloseSavedWindow(PopupSlot);
  }
}

TEST_F(CriticalErrorBox, LinesAreCentredOnColumn26WithTheirValues) {
  ShowWaiting(19);
  // "Error Code - " and " 19": 16 cells from interior column 26 - 8.
  EXPECT_EQ(ScreenText(kRow0 + 4, kCol0 + 18, 16), "Error Code -  19");
  // A line without a value ends in one BlankText cell: 36 cells from column 8.
  EXPECT_EQ(ScreenText(kRow0 + 1, kCol0 + 8, 35), "A System Error Has Been Encountered");
  EXPECT_EQ(CharAt(kRow0 + 1, kCol0 + 8 + 35), 0);
  // The widest line fills the interior to its last column.
  EXPECT_EQ(ScreenText(kRow0 + 7, kCol0 + 2, 48), "Remove Write Protect Tab And Re-Insert Disk Into");
  // The frame and the colours.
  EXPECT_EQ(CharAt(10, 15), 218);
  EXPECT_EQ(CharAt(20, 66), 217);
  EXPECT_EQ(AttrAt(10, 15), (gColors.BackgroundColor << 4) | gColors.FrameColor);
  EXPECT_EQ(AttrAt(kRow0 + 1, kCol0 + 8), (4 << 4) | gColors.HighlightColor);
  EXPECT_EQ(AttrAt(kRow0 + 5, kCol0 + 1), (4 << 4) | gColors.HighlightColor);
}

TEST_F(CriticalErrorBox, ErrorsWithoutAdviceShowTheReportAndOnlyEndTheProgram) {
  struct Case { int code; bool onPrinter; const char* title; const char* code_line; const char* cls; const char* action; const char* locus; };
  const Case cases[] = {
      {31, false, "General System Failure !!", "Error Code -  31", "Error Class -   13", "Recommended Action -    4", "Locus -    2"},
      {31, true, "General System Failure !!", "Error Code -  31", "Error Class -   13", "Recommended Action -    4", "Locus -    4"},
      {29, false, "A System Error Has Been Encountered", "Error Code -  29", "Error Class -    5", "Recommended Action -    4", "Locus -    2"},
      {20, false, "A System Error Has Been Encountered", "Error Code -  20", "Error Class -   13", "Recommended Action -    4", "Locus -    2"},
      {183, false, "A System Error Has Been Encountered", "Error Code - 183", "Error Class -   13", "Recommended Action -    4", "Locus -    2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    ShowWaiting(c.code, c.onPrinter);
    EXPECT_EQ(BoxLine(1), c.title);
    EXPECT_EQ(BoxLine(2), "Record The Error Code, Class, & Locus And");
    EXPECT_EQ(BoxLine(3), "Contact Orlend Products Services (800) 555-0147");
    EXPECT_EQ(BoxLine(4), c.code_line);
    EXPECT_EQ(BoxLine(6), c.cls);
    EXPECT_EQ(BoxLine(7), c.action);
    EXPECT_EQ(BoxLine(8), c.locus);
    EXPECT_EQ(BoxLine(9), "Press F10 to Return to DOS");
    EXPECT_FALSE(gCriticalErrors.RetryAllowed);
    EXPECT_FALSE(gCriticalErrors.FailAllowed);
    EXPECT_TRUE(gCriticalErrors.TerminateAllowed);
    CloseSavedWindow(PopupSlot);
  }
  // The general-failure title covers the first one exactly.
  ShowWaiting(31);
  EXPECT_EQ(ScreenText(kRow0 + 1, kCol0 + 8, 35), "     General System Failure !!     ");
}

TEST_F(CriticalErrorBox, KeyRulesForErrorsWithAdvice) {
  struct Case { const char* keys; CriticalAnswer answer; uint8_t failed; int beeps; };
  const Case cases[] = {
      {"F2", CriticalAnswer::Retry, 0, 0},
      {"F10", CriticalAnswer::Fail, 1, 0},
      {"F4 Esc Enter a F1 F2", CriticalAnswer::Retry, 0, 5},
      {"S-F10 Up F10", CriticalAnswer::Fail, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const int beepsBefore = Beeps();
    Keys(c.keys);
    gKeyboard.CurrentKey = KeyF8;
    EXPECT_EQ(RaiseCriticalError(19, false), c.answer);
    EXPECT_EQ(gKeyboard.CurrentKey, KeyF8) << "the interrupted code's key is left as it was";
    EXPECT_TRUE(World().ScriptEmpty());
    EXPECT_EQ(gCriticalErrors.CriticalErrorFailed, c.failed);
    EXPECT_EQ(gCriticalErrors.CriticalErrorAnswer, c.answer == CriticalAnswer::Retry ? AnswerRetry : AnswerFail);
    EXPECT_GE(Beeps() - beepsBefore, c.beeps);
    // The screen, region, cursor and colours of the interrupted code come back.
    EXPECT_EQ(Snapshot(), before_);
    EXPECT_EQ(gTextScreen.CurrentRegion, (Region{1, 6, 78, 20}));
    EXPECT_EQ(gTextScreen.CurrentAttribute, (1 << 4) | 11);
  }
}

TEST_F(CriticalErrorBox, EachErrorStartsAfresh) {
  Keys("F10");
  RaiseCriticalError(21, false);
  EXPECT_EQ(gCriticalErrors.CriticalErrorFailed, 1);
  Keys("F2");
  RaiseCriticalError(21, false);
  EXPECT_EQ(gCriticalErrors.CriticalErrorFailed, 0);
  EXPECT_EQ(gCriticalErrors.ExtendedError.Code, 21);
  EXPECT_EQ(gCriticalErrors.ExtendedError.Locus, 2);
}

// F2 is refused for an error without advice; F10 ends the program with the
// terminal given back and a plain word on standard error.
// F10 ends the program by unwinding it (so that a radio screen on the way
// leaves its radio safe): the box throws the end, and the error is named for
// the plain terminal afterwards.
TEST_F(CriticalErrorBox, F10EndsTheProgramOnAGeneralFailure) {
  const struct {
    const char* keys;
    int code;
    const char* named;
  } cases[] = {{"F2 F4 F10", 31, "System error 31 (class 13, action 4, locus 2): the program was ended."},
               {"F10", 20, "System error 20 (class 13, action 4, locus 2): the program was ended."}};
  for (const auto& c : cases) {
    gKeyboard.Terminating = false;
    Keys(c.keys);
    int signal = -1;
    try {
      RaiseCriticalError(c.code, false);
    } catch (const EndRequested& end) {
      signal = end.signal;
    }
    EXPECT_EQ(signal, 0) << c.code << ": the box did not end the program";
    EXPECT_TRUE(EndingProgram()) << c.code;
    EXPECT_EQ(SystemFailureText(), c.named);
  }
}

TEST_F(CriticalErrorBox, AnUnansweredBoxEndsNothing) {
  Keys("F2");
  ShowWaiting(31);  // F2 beeps and the box waits on
  EXPECT_GE(Beeps(), 1);
  EXPECT_EQ(BoxLine(9), "Press F10 to Return to DOS");
}

// A configuration save onto a medium that may not be written reaches the box;
// F2 tries again (and meets the box again), F10 makes the save fail with the
// file that was there intact.
TEST_F(CriticalErrorBox, SaveOnAWriteProtectedDiskReachesTheBox) {
  ScratchDir dir;
  gModel.ModelInfo.Name = "VX27";
  const std::string old(kConfigFileSize, '\x07');
  ScratchDir::WriteFile("VX27.CFG", old);
  auto files = std::make_unique<FaultyFileSystem>();
  files->FailOn(FaultyFileSystem::Op::Create, DosError::kWriteProtect);
  FaultyFileSystem* faulty = files.get();
  World().SetFiles(std::move(files));

  Keys("F2 F10");
  EXPECT_EQ(SaveConfiguration(), ConfigFileResult::Failed);  // failed
  EXPECT_TRUE(World().ScriptEmpty());
  EXPECT_EQ(faulty->retries, 1);
  EXPECT_EQ(gCriticalErrors.CriticalErrorFailed, 1);
  EXPECT_EQ(gCriticalErrors.ExtendedError.Code, 19);
  EXPECT_EQ(ScratchDir::ReadFile("VX27.CFG"), old);
  EXPECT_EQ(Snapshot(), before_);
}

TEST(DosErrors, PosixErrorsAsDosReportedThem) {
  struct Case { int err; int dos; bool critical; };
  const Case cases[] = {
      {EROFS, 19, true},   {EACCES, 19, true}, {EPERM, 19, true},  {ENXIO, 21, true},
      {ENODEV, 21, true},  {EIO, 31, true},    {ESPIPE, 25, true}, {ENOSPC, 39, false},
      {EDQUOT, 39, false}, {ENOENT, 2, false}, {ENOTDIR, 3, false}, {EMFILE, 4, false},
      {EBADF, 6, false},   {EEXIST, 80, false}, {EBUSY, 5, false},
  };
  for (const Case& c : cases) {
    bool critical = !c.critical;
    EXPECT_EQ(DosErrorFromErrno(c.err, &critical), c.dos) << c.err;
    EXPECT_EQ(critical, c.critical) << c.err;
  }
}

}  // namespace
