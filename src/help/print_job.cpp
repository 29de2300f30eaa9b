/*
 * Frames a print job with its messages: StartPrinting keeps the prompt lines and probes the
 * printer, and EndPrinting turns PrintError into an outcome and puts the prompt back. Both work on
 * gPrint, so EndPrinting can also report a start that was refused.
 */
#include "help/printing.h"

#include "files/place_line.h"
#include "platform/platform.h"
#include "platform/printer.h"
#include "screen/keyboard.h"
#include "ui/menu_bar_numbers.h"
#include "ui/menu_bars.h"
#include "ui/message_tables.h"
#include "ui/status_prompt.h"

namespace {

constexpr int kPrinterRetryMs = 5000;
constexpr StatusNumber kPrintingStatus{40}, kCompleteStatus{41}, kOutOfPaperStatus{42}, kNotReadyStatus{43},
    kAbortedStatus{44};
constexpr PromptNumber kAbortPrompt{4};

}  // namespace

void TimedWait(int ms) { ThePlatform().SleepMs(ms); }

bool StartPrinting() {
  gPrint.SavedPrompt1 = gMessageLines.PromptLine1;
  gPrint.SavedPrompt2 = gMessageLines.PromptLine2;
  // This also clears the error an earlier job left, with which PrintChar would send nothing.
  gPrint.PrintError = PrinterStatus(0);
  if (gPrint.PrintError != 0) {
    // The message as ever, and on its free second line why, when known.
    ShowStatusLines(StatusMessage(kNotReadyStatus).Line1, PrinterProblemLine(ThePlatform().PrinterPort().Problem()), Blink::Yes, ClearAfter::No);
    Beep();
    TimedWait(kPrinterRetryMs);
    gPrint.PrintError = PrinterStatus(0);
  }
  if (gPrint.PrintError != 0) return false;
  ShowStatus(Blink::Yes, ClearAfter::No, kPrintingStatus);
  ShowPrompt(kAbortPrompt);
  ShowMenuBar(kPrintBar);
  // Lets the terminal show the message before the printer takes its time.
  ThePlatform().SleepMs(0);
  return true;
}

void EndPrinting(MenuBarNumber bar) {
  StatusNumber status = kCompleteStatus;
  // kPrintAborted is 2, a bit outside kPrinterStatusMask (0x29), so no masked printer status can
  // pass for an F10 abort. Other errors are ranked by value, out of paper from kPrinterOutOfPaper
  // up.
  if (gPrint.PrintError == kPrintAborted || (gPrint.PrintError != 0 && gPrint.PrintError < kPrinterOutOfPaper)) {
    status = kAbortedStatus;
  } else if (gPrint.PrintError >= kPrinterOutOfPaper) {
    status = kOutOfPaperStatus;
  }
  ShowStatus(Blink::No, ClearAfter::No, status);
  ShowPromptLines(gPrint.SavedPrompt1, gPrint.SavedPrompt2);
  ShowMenuBar(bar);
}
