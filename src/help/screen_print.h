// The screen print utility: the work area of the current screen copied to
// the printer as plain text, optionally under the report header, read back
// from the screen itself, which it leaves as it was apart from the status
// line, prompt line and key bar that the print job shows and restores.
#pragma once

#include <cstdint>

#include "ui/menu_bar_numbers.h"

// Prints rows 1..15, columns 1..78 of the current region (the work area
// while a screen is active), each row behind the two-column margin and ended
// by CR LF, under the header chosen and followed by a form feed if asked.
// The outcome shows on the status line; bar is shown again at the end.
enum class PrintHeader { None, Plain, WithRadio };
enum class FormFeed : bool { No, Yes };
void ScreenPrint(PrintHeader header, FormFeed formFeed, MenuBarNumber bar);

// F5 PRINT SCREEN of the alignment and radio information screens: the work
// area under the report header with the radio's identity, one page.
void PrintScreenPage(MenuBarNumber bar);

// The character printed for a screen character: shade as "X", branches of a
// vertical line as "I", the cross as "+", a horizontal line as "-", an
// accented letter as itself, any other code above 0x7F as "."; the rest as
// they are.
char PrintableChar(uint8_t c);

// The character at (column, row), both from 1 within the current region.
uint8_t ReadScreenChar(int column, int row);
