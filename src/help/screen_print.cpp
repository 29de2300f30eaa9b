/*
 * Copies the characters of the current region from the video screen to the printer. ScreenPrint
 * runs the job and passes each cell through ReadScreenChar and PrintableChar, so that line
 * graphics come out as plain characters.
 */
#include "help/screen_print.h"

#include "files/pc_letters.h"
#include "files/texts.h"
#include "help/printing.h"
#include "platform/platform.h"
#include "screen/text_screen.h"
#include "ui/menu_bars.h"

namespace {

constexpr int kPrintRows = 15, kPrintColumns = 78;

}  // namespace

char PrintableChar(uint8_t c) {
  switch (c) {
    case 0xB1: return 'X';
    case 0xC3:
    case 0xB4: return 'I';
    case 0xC5: return '+';
    case 0xC4: return '-';
    // The printer has the screen's code page: an accented letter prints as
    // itself, the other graphics as '.'.
    default: return c > 0x7F && !pc_letters::IsLetter(c) ? '.' : static_cast<char>(c);
  }
}

uint8_t ReadScreenChar(int column, int row) {
  const Region& r = gTextScreen.CurrentRegion;
  // Positions count from 1, so column 1 falls on r.Left itself. Get takes the row first, the
  // reverse of this function's order.
  const int screenCol = static_cast<uint8_t>(r.Left + column - 1);
  const int screenRow = static_cast<uint8_t>(r.Top + row - 1);
  return ThePlatform().Video().Get(screenRow, screenCol).ch;
}

void ScreenPrint(PrintHeader header, FormFeed formFeed, MenuBarNumber bar) {
  if (StartPrinting()) {
    if (header != PrintHeader::None) {
      PrintPageHeader(gMenuState.ScreenPath.view(), Say(TextId::print_screen_title), header == PrintHeader::WithRadio);
    }
    if (gPrint.PrintError == 0) {
      for (int row = 1; row <= kPrintRows; ++row) {
        for (int column = 1; column <= kPrintColumns; ++column) {
          const char c = PrintableChar(ReadScreenChar(column, row));
          // PrintText, unlike PrintChar, writes the margin at the start of a row: 2 blanks and 78
          // characters make 80 columns.
          PrintText(std::string_view(&c, 1));
        }
        PrintNewLines(1);
      }
    }
    if (formFeed == FormFeed::Yes && gPrint.PrintError == 0) PrintFormFeed();
  }
  // Also runs after a refused start, to report it and restore the prompt and bar.
  EndPrinting(bar);
}

void PrintScreenPage(MenuBarNumber bar) { ScreenPrint(PrintHeader::WithRadio, FormFeed::Yes, bar); }
