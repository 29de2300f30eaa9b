// Printer output: characters to the PC printer behind a two-column margin,
// tabs to fixed paper columns, the standard report header, and the frame of
// every print job (the printer-ready check, its status-line messages, F10 to
// abort). A job runs as StartPrinting; when that answers true, any output;
// then EndPrinting in every case. Output sends nothing once PrintError is not
// 0, so callers may test it to stop early or simply carry on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/text.h"
#include "files/texts.h"
#include "ui/menu_bar_numbers.h"

// The printer status bits a job watches: time-out, I/O error, out of paper.
constexpr uint8_t kPrinterStatusMask = 0x29;
// PrintError of a job the technician aborted with F10.
constexpr uint16_t kPrintAborted = 2;

struct PrintState {
  // Paper column of the next character, from 1.
  int PrintColumn = 1;
  // Line ends since the last form feed or header.
  int PrintLineCount = 0;
  // 0 all well; kPrintAborted after F10; otherwise the status bits of the
  // printer call that failed.
  uint16_t PrintError = 0;
  // The prompt line found by StartPrinting, put back by EndPrinting.
  LineText SavedPrompt1, SavedPrompt2;
};
extern PrintState gPrint;
void ResetPrintState();

// The printer's status bits (0 ready); port 0 is the only printer, any other
// answers time-out as an absent one would.
uint8_t PrinterStatus(int port);
// Sends one character; the status bits after it.
uint8_t PrinterWriteChar(uint8_t c);

// Sends c (character 0 as a space) unless the job has failed; a waiting F10
// aborts the job with a form feed, any other waiting key is dropped.
void PrintChar(char c);
// c, count times, after the margin.
void PrintRepeat(char c, int count);
// Spaces up to the paper column; nothing when the head is there or beyond.
void PrintTab(int column);
// At most 80 characters, after the margin.
void PrintText(std::string_view text);
template <size_t N>
void PrintText(const Text<N>& text) { PrintText(text.view()); }
// count line ends (CR LF).
void PrintNewLines(int count);
void PrintFormFeed();
// 77 "-" between line ends.
void PrintSeparator();
// The report header: product, date, description, time, version; with
// withRadio the model, serial number, software, type, band and power; then the
// screen path and the title (cut to 40). Date and time are the platform's.
void PrintPageHeader(std::string_view path, std::string_view title, bool withRadio);
// A report's label in the configured language and the blanks (one at least)
// that bring the value after it to column.
std::string PrintLabel(TextId label, size_t column);

// Keeps the prompt line and checks the printer, waiting five seconds (after a
// beep and "Printer Not Ready.") for one that is not ready. True when the job
// may start: "Printing. Please Wait." and the abort prompt are then shown.
bool StartPrinting();
// The job's outcome on the status line ("Print Complete.", "Print Aborted."
// or "Printer Out of Paper. Print Aborted."), the kept prompt and bar shown.
void EndPrinting(MenuBarNumber bar);
// Waits ms milliseconds; sleeps, never spins.
void TimedWait(int ms);
