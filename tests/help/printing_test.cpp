/*
 * Runs print jobs and page headers against a scripted printer and compares the exact bytes that
 * reach it. What the tests set on the printer or the model goes in after a fresh start, then the
 * print calls run, and the paper, the print state and the screen's message lines are checked.
 * Printer hooks act in the middle of a job, to catch messages that are gone at its end or to type
 * a key at a chosen character. Expected columns count from 1, with the two-space margin taking
 * columns 1 and 2.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/model_identity.h"
#include "files/model_info.h"
#include "print_fixture.h"
#include "radiolink/radio_readout.h"
#include "screen/keyboard.h"
#include "screen/text_screen.h"
#include "ui/menu_bar_numbers.h"
#include "ui/menu_bars.h"
#include "ui/status_prompt.h"

namespace {

// The margin counts as part of the rule: 2 spaces and 77 dashes end at column 79, where the
// header's date and time end too.
const std::string kDashes = "  " + std::string(77, '-');

class Printing : public PrintTest {
 protected:
  // SetUp assigns a new ScriptedPrinter, so statuses, failure settings and hooks from the previous
  // case are dropped. Set them after this call, not before.
  void Fresh() {
    TearDown();
    SetUp();
  }
  // A job as the screens run one: start, a line of text, end.
  void RunJob(std::string_view text, MenuBarNumber bar = MenuBarNumber{11}) {
    // EndPrinting runs even when the start fails, because the abort message and the restored
    // prompt are expected in that case as well. Only the text depends on the start.
    if (StartPrinting()) {
      PrintText(text);
      PrintNewLines(1);
    }
    EndPrinting(bar);
  }
};

TEST_F(Printing, HeaderDateAndTimeStandInTheirColumns) {
  struct Case { CalendarDate date; int hour, minute; const char* dateText; const char* timeText; };
  // The date's 9 characters fill columns 71 to 79 and the time's 5 fill 75 to 79. Single-digit
  // days, hours and minutes keep their leading zero, and 2000 prints as 00.
  const Case cases[] = {
      {{1995, 1, 1}, 9, 5, "01 Jan 95", "09:05"},
      {{2024, 12, 31}, 23, 59, "31 Dec 24", "23:59"},
      {{2000, 7, 4}, 0, 0, "04 Jul 00", "00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dateText);
    Fresh();
    World().SetDate(c.date);
    World().SetTimeOfDay(c.hour, c.minute, 30, 0);
    gModel.ModelDescription = "UHF Portable";
    PrintPageHeader(":MAIN:VIEW", "BANDWIDTH", false);
    const std::vector<std::string> expected = {
        "",
        UpTo("  KESTAVIN Workshop Tuner Console", 71) + c.dateText,
        UpTo("  UHF Portable", 75) + c.timeText,
        "  Version  R02.00.00",
        kDashes,
        UpTo("  :MAIN:VIEW", 60) + "BANDWIDTH",
        kDashes,
    };
    EXPECT_EQ(PrintedLines(), expected);
    // PrintedLines gives the same list with or without a last line end, so the closing CR LF needs
    // a check of its own.
    EXPECT_EQ(printer_.printed.substr(printer_.printed.size() - 2), "\r\n");
    EXPECT_EQ(gPrint.PrintColumn, 1);
    EXPECT_EQ(gPrint.PrintLineCount, 7);
  }
}

TEST_F(Printing, HeaderWithTheRadioShowsItsIdentityAtColumn56) {
  struct Case { const char* what; void (*model)(); std::vector<std::string> radioLines; };
  const Case cases[] = {
      {"identified radio",
       [] {
         gModel.ModelNumberText = "H25RFD6AA5";
         gModel.ModelInfo.RatedPower = 5;
         gModel.ModelInfo.LowBand = 1;
         gModel.ModelInfo.Uhf = 1;  // the low band is tested first
         gRadioReadout.RadioSerialText = "123ABC4567";
         gRadioReadout.RadioSoftwareText = "R01.02";
       },
       {UpTo("  Model:    H25RFD6AA5", 56) + "Coded Squelch", UpTo("  Serial:   123ABC4567", 56) + "Low Band",
        UpTo("  Software: R01.02", 56) + "5 W"}},
      {"no radio read yet: the model number is blank, not empty",
       [] {},
       {UpTo("  Model:     ", 56) + "Coded Squelch", UpTo("  Serial:    ", 56), UpTo("  Software:  ", 56) + "0 W"}},
      {"control bytes from the radio are printed as dots",
       [] {
         gModel.ModelNumberText = "M";
         // The literal is split because E is a hex digit and would otherwise be read as part of
         // the \x1b escape. Three bytes turn into dots here: 0x1b, \a and 0x7f.
         gRadioReadout.RadioSerialText = "12\x1b" "E\a45\x7f";
       },
       {UpTo("  Model:    M", 56) + "Coded Squelch", UpTo("  Serial:   12.E.45.", 56), UpTo("  Software:  ", 56) + "0 W"}},
      {"an empty model number leaves type, band and power out",
       [] { gModel.ModelNumberText = ""; },
       {UpTo("  Model:    ", 56), UpTo("  Serial:    ", 56), UpTo("  Software:  ", 56)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    c.model();
    PrintPageHeader(":MAIN:VIEW:BANDWIDTH", "SCREEN PRINT UTILITY", true);
    const std::vector<std::string> lines = PrintedLines();
    // The seven lines of the plain header, three for the radio and one more rule make 11. The
    // assertion stops the case here, since the lines below index into the list.
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[2], UpTo("", 75) + "09:00");  // the blank description prints as a space
    EXPECT_EQ(lines[4], kDashes);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 5, lines.begin() + 8), c.radioLines);
    EXPECT_EQ(lines[8], kDashes);
    EXPECT_EQ(lines[9], UpTo("  :MAIN:VIEW:BANDWIDTH", 56) + "SCREEN PRINT UTILITY");
    EXPECT_EQ(lines[10], kDashes);
  }
}

TEST_F(Printing, BandNamesFollowTheBandFlagsInOrder) {
  struct Case { uint8_t ModelInfoRecord::*flag; const char* band; };
  const Case cases[] = {
      {&ModelInfoRecord::LowBand, "Low Band"},    {&ModelInfoRecord::HighBand, "High Band"},
      {&ModelInfoRecord::HighBand15, "High Band"}, {&ModelInfoRecord::HighBand16, "High Band"},
      {&ModelInfoRecord::Uhf, "UHF"},              {&ModelInfoRecord::Uhf17, "UHF"},
      {&ModelInfoRecord::Band800, "800 Band"},     {&ModelInfoRecord::UhfSub5, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.band);
    Fresh();
    // The number must not be empty, or the header would leave the band out.
    gModel.ModelNumberText = "M";
    gModel.ModelInfo.*c.flag = 1;
    PrintPageHeader("", "", true);
    // Index 6 is the serial line, which carries the band at column 56. With no band name the
    // padding is still sent.
    EXPECT_EQ(PrintedLines()[6], UpTo("  Serial:    ", 56) + c.band);
  }
}

TEST_F(Printing, LongPathsAndTitlesAreCut) {
  const std::string path(100, 'p');
  PrintPageHeader(path, std::string(50, 't'), false);
  // The path is cut from 100 to 80 characters and the title from 50 to 40. With the margin the
  // path ends at column 82, already past the title's column, so the title follows with no space
  // between.
  EXPECT_EQ(PrintedLines()[5], "  " + std::string(80, 'p') + std::string(40, 't'));
}

TEST_F(Printing, MarginTabsAndCharacters) {
  struct Case { const char* what; void (*print)(); std::string printed; };
  // After "AB" the head stands at column 5, so a tab to 8 sends three spaces. "ABCDE" fills
  // columns 3 to 7 and leaves the head at 8, so tabs to 8 or 4 send nothing.
  const Case cases[] = {
      {"text behind a two-space margin", [] { PrintText("AB"); PrintText("C"); }, "  ABC"},
      {"character 0 goes out as a space", [] { PrintText(std::string_view("A\0B", 3)); }, "  A B"},
      {"tab to a column ahead", [] { PrintText("AB"); PrintTab(8); PrintText("C"); }, "  AB   C"},
      {"tab to the head's column sends nothing", [] { PrintText("ABCDE"); PrintTab(8); PrintText("F"); }, "  ABCDEF"},
      {"tab to a column behind sends nothing", [] { PrintText("ABCDE"); PrintTab(4); PrintText("F"); }, "  ABCDEF"},
      {"repeat after the margin", [] { PrintRepeat('=', 3); }, "  ==="},
      {"repeat of none sends the margin only", [] { PrintRepeat('=', 0); PrintRepeat('=', -2); }, "  "},
      {"the margin again after a line end", [] { PrintText("A"); PrintNewLines(2); PrintText("B"); }, "  A\r\n\r\n  B"},
      {"and after a form feed", [] { PrintText("A"); PrintFormFeed(); PrintText("B"); }, "  A\f  B"},
      {"a separator", [] { PrintSeparator(); }, "\r\n" + kDashes + "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    c.print();
    EXPECT_EQ(printer_.printed, c.printed);
  }
}

TEST_F(Printing, TextIsCutTo80Characters) {
  PrintText(std::string(90, 'x'));
  EXPECT_EQ(printer_.printed, "  " + std::string(80, 'x'));
  // Margin and text fill 82 columns; the head waits at the next one.
  EXPECT_EQ(gPrint.PrintColumn, 83);
}

TEST_F(Printing, APrinterNotReadyGetsFiveSecondsThenTheJobIsReported) {
  struct Case {
    const char* what;
    std::vector<uint8_t> statuses;
    const char* status;
    bool printed;
    int beeps;
  };
  // The printer repeats its last status, so a lone 0x30 stays out of paper, while 0x30 followed by
  // kReady recovers at the second query.
  const Case cases[] = {
      {"ready", {ScriptedPrinter::kReady}, "Print Complete.", true, 0},
      {"busy and acknowledge bits do not count", {0x40}, "Print Complete.", true, 0},
      {"out of paper and stays so", {0x30}, "Printer Out of Paper. Print Aborted.", false, 1},
      {"time-out and stays so", {0x01}, "Print Aborted.", false, 1},
      {"I/O error and stays so", {0x08}, "Print Aborted.", false, 1},
      {"paper put in during the wait", {0x30, ScriptedPrinter::kReady}, "Print Complete.", true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    printer_.statuses = c.statuses;
    std::string shownWhileWaiting;
    printer_.onStatus = [&](size_t call) {
      // Calls count from 1, so the second query comes after the first bad answer, with the waiting
      // message up. Bit 0x80 of the attribute is the blink bit.
      if (call == 2) shownWhileWaiting = StatusLine() + (AttrAt(4, 42) & 0x80 ? " (blinking)" : "");
    };
    ShowPrompt(PromptNumber{6});
    RunJob("Hello");
    EXPECT_EQ(StatusLine(), c.status);
    EXPECT_EQ(printer_.printed, c.printed ? "  Hello\r\n" : "");
    EXPECT_EQ(Beeps(), c.beeps);
    // A beep marks the cases that had to wait. The full five seconds are expected even when the
    // paper comes back.
    if (c.beeps > 0) {
      EXPECT_EQ(shownWhileWaiting, "Printer Not Ready. (blinking)");
      EXPECT_GE(World().ElapsedMs(), 5000u);
    } else {
      EXPECT_LT(World().ElapsedMs(), 5000u);
    }
    EXPECT_EQ(PromptLine(), "Use UP / DOWN Arrows To Adjust Value.");
  }
}

TEST_F(Printing, AFailureDuringTheJobStopsAllFurtherOutput) {
  struct Case { uint8_t failWith; const char* status; };
  // 0x29 sets the paper, I/O error and time-out bits together; the paper message wins.
  const Case cases[] = {
      {0x20 | kPrinterSelected, "Printer Out of Paper. Print Aborted."},
      {0x29, "Printer Out of Paper. Print Aborted."},
      {kPrinterTimeout, "Print Aborted."},
      {kPrinterIoError, "Print Aborted."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.failWith));
    Fresh();
    // Four characters are the two margin spaces and "He".
    printer_.failAfter = 4;
    printer_.failWith = c.failWith;
    RunJob("Hello");
    EXPECT_EQ(printer_.printed, "  He");
    EXPECT_EQ(gPrint.PrintError, c.failWith & kPrinterStatusMask);
    EXPECT_EQ(StatusLine(), c.status);
  }
}

TEST_F(Printing, WhileAJobRunsItsMessagesAndTheAbortKeyAreShown) {
  std::string status, prompt;
  bool blinking = false;
  printer_.onWrite = [&](size_t n) {
    // Copies the messages once, at the margin's first space, because the job replaces them before
    // RunJob returns.
    if (n != 1) return;
    status = StatusLine();
    prompt = PromptLine();
    blinking = (AttrAt(4, 42) & 0x80) != 0;
  };
  ShowMenuBar(MenuBarNumber{11});
  const std::string bar = RowText(24);
  ShowPrompt(PromptNumber{6});
  RunJob("Hello");
  EXPECT_EQ(status, "Printing. Please Wait.");
  EXPECT_TRUE(blinking);
  EXPECT_EQ(prompt, "Press F10 To Abort.");
  EXPECT_EQ(StatusLine(), "Print Complete.");
  EXPECT_EQ(PromptLine(), "Use UP / DOWN Arrows To Adjust Value.");
  EXPECT_EQ(RowText(24), bar);
}

TEST_F(Printing, F10AbortsWithOneFormFeedAndOtherKeysAreLost) {
  struct Case { const char* what; bool extended; uint8_t code; const char* printed; const char* status; };
  // F10's extended code 0x44 is also the letter D, so the plain D case shows that the code alone
  // does not abort.
  const Case cases[] = {
      {"F10", true, 0x44, "  He\f", "Print Aborted."},
      {"F3", true, 0x3D, "  Hello\r\n", "Print Complete."},
      {"a letter D", false, 'D', "  Hello\r\n", "Print Complete."},
      {"Esc", false, 27, "  Hello\r\n", "Print Complete."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    printer_.onWrite = [&](size_t n) {
      // The key arrives just after "He", and the form feed is then the only further output on F10.
      if (n != 4) return;
      if (c.extended) {
        World().PushExtended(c.code);
      } else {
        World().PushChar(c.code);
      }
    };
    RunJob("Hello");
    EXPECT_EQ(printer_.printed, c.printed);
    EXPECT_EQ(StatusLine(), c.status);
    // The job takes the keys it ignores too, so none is left for the screen that follows.
    EXPECT_TRUE(World().ScriptEmpty());
  }
}

}  // namespace
