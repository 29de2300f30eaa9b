// The two message areas of the top-right panel: the prompt line (what to do
// now, rows 2..3) and the status line (what just happened, rows 4..5), fed by
// message number or by the caller's own line texts.
#pragma once

#include "base/status_style.h"
#include "base/text.h"
#include "ui/message_tables.h"

struct MessageLineState {
  LineText StatusLine1 = BlankText(), StatusLine2 = BlankText();
  LineText PromptLine1 = BlankText(), PromptLine2 = BlankText();
  // The number ShowStatus drew last; -1 never counts as a repeat.
  int LastStatusNumber = 0;
  // The memory of ShowStatusOnce.
  int LastAdjustStatus = -2;
};
extern MessageLineState gMessageLines;
void ResetMessageLineState();

// Shows status message n: 0 clears the line, a negative number shows the
// StatusLine texts as the caller left them. Draws nothing when n is the
// number drawn last (except -1). Whenever it draws it
// leaves the work area selected, its cursor at the top-left cell, and the
// CurrentAttribute as found.
void ShowStatus(Blink blink, ClearAfter clearAfter, StatusNumber n);
// ShowStatus with the clearing after two seconds left to the key waits: it
// returns at once, for work that must not stand still (the radio link, the
// command-line tools). The next status message drawn takes the area over.
void ShowStatusClearingLater(Blink blink, StatusNumber n);
// Sets the two status texts and shows them (ShowStatus with -1).
void ShowStatusLines(const LineText& line1, const LineText& line2, Blink blink, ClearAfter clearAfter);
// ShowStatus unless n repeats the last number given here (other than -1).
void ShowStatusOnce(Blink blink, ClearAfter clearAfter, StatusNumber n);
// Shows prompt message n (0 clears, negative shows the PromptLine texts);
// always redraws. Leaves the work area selected and the attribute as found.
void ShowPrompt(PromptNumber n);
// Sets the two prompt texts and shows them (ShowPrompt with -1).
void ShowPromptLines(const LineText& line1, const LineText& line2);
// Sets the status and prompt texts, all four, to text, drawing nothing: what
// a negative number shows until a message replaces them.
void SetMessageTexts(const LineText& text);

// The answer to a key the screen does not take: status 7 ("Key Not Defined.
// See Menu Below.") and a beep.
void RefuseUndefinedKey();
