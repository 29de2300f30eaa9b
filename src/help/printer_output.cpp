/*
 * Sends report output one character at a time and tracks the paper column. Text, tabs and line
 * ends all go through PrintChar, which checks for the abort key and latches errors: after the
 * first nonzero status nothing more is sent, though the column and line counts still advance.
 */
#include "help/printing.h"
#include "platform/platform.h"
#include "platform/printer.h"
#include "screen/keyboard.h"

PrintState gPrint;

void ResetPrintState() { gPrint = PrintState{}; }

namespace {

constexpr char kCarriageReturn = 13, kLineFeed = 10, kFormFeed = 12;
constexpr uint8_t kF10Scan = 0x44;
constexpr int kMarginColumns = 2;
constexpr size_t kPrintTextMax = 80;
constexpr int kSeparatorLength = 77;

// Text starts in paper column 3, behind two spaces.
void PrintMargin() {
  while (gPrint.PrintColumn < kMarginColumns + 1) {
    ++gPrint.PrintColumn;
    PrintChar(' ');
  }
}

}  // namespace

uint8_t PrinterStatus(int port) {
  if (port != 0) return kPrinterTimeout;
  return ThePlatform().PrinterPort().Status() & kPrinterStatusMask;
}

uint8_t PrinterWriteChar(uint8_t c) { return ThePlatform().PrinterPort().Write(c) & kPrinterStatusMask; }

void PrintChar(char c) {
  if (c == '\0') c = ' ';
  if (KeyWaiting() && gPrint.PrintError == 0) {
    const uint8_t key = ReadRawChar();
    // An extended key arrives as 0 followed by its scan code, so a second byte is read only after
    // a 0.
    if (key == 0 && KeyWaiting() && ReadRawChar() == kF10Scan) {
      gPrint.PrintError = kPrintAborted;
      // Written directly, because PrintError is already set and would hold back anything sent
      // through PrintChar.
      PrinterWriteChar(kFormFeed);
    }
  }
  if (gPrint.PrintError == 0) gPrint.PrintError = PrinterWriteChar(static_cast<uint8_t>(c));
}

void PrintRepeat(char c, int count) {
  PrintMargin();
  gPrint.PrintColumn += count;
  for (int i = 0; i < count; ++i) PrintChar(c);
}

void PrintTab(int column) {
  const int n = column - gPrint.PrintColumn;
  if (n > 0) PrintRepeat(' ', n);
}

void PrintText(std::string_view text) {
  text = text.substr(0, kPrintTextMax);
  PrintMargin();
  gPrint.PrintColumn += static_cast<int>(text.size());
  for (char c : text) PrintChar(c);
}

void PrintNewLines(int count) {
  // Column 1 makes the next PrintText or PrintRepeat write the margin again.
  gPrint.PrintColumn = 1;
  for (int i = 0; i < count; ++i) {
    ++gPrint.PrintLineCount;
    PrintChar(kCarriageReturn);
    PrintChar(kLineFeed);
  }
}

void PrintFormFeed() {
  gPrint.PrintColumn = 1;
  gPrint.PrintLineCount = 0;
  PrintChar(kFormFeed);
}

void PrintSeparator() {
  PrintNewLines(1);
  PrintRepeat('-', kSeparatorLength);
  PrintNewLines(1);
}
