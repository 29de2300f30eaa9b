/*
 * Draws a message box over the screen, waits for a key that the box's type accepts, then puts back
 * the cells and the prompt and returns that key. ShowPopup does the whole round; the forms that
 * take a message number look up their texts and end there. The prompt and status go up first, then
 * the frame, the lines and the key strip. The covered cells wait in the one popup slot and the old
 * prompt texts in locals, so one box must close before another opens.
 */
#include "ui/popups.h"

#include "files/texts.h"
#include "screen/color_scheme.h"
#include "screen/keyboard.h"
#include "ui/line_drawing.h"
#include "ui/message_tables.h"
#include "ui/status_prompt.h"

namespace {

// The key names stay as they are in every language; the labels under them are texts.
struct KeyChoice {
  const char* keys;
  TextId labels;
  PromptNumber prompt;
};

// Each key string is 38 characters, so that written from column 2 it leaves one free column on
// either side of the 40-column inside.
constexpr char kF2AndF10[] = "      F2                    F10       ";
constexpr KeyChoice kContinueOrQuit = {kF2AndF10, TextId::strip_continue_or_quit, PromptNumber{3}};
constexpr KeyChoice kContinue = {"                  F2                  ", TextId::strip_continue, PromptNumber{3}};
constexpr KeyChoice kContinueOrAbort = {kF2AndF10, TextId::strip_continue_or_abort, PromptNumber{4}};
constexpr KeyChoice kRetryOrAbort = {kF2AndF10, TextId::strip_retry_or_abort, PromptNumber{29}};
constexpr KeyChoice kAbort = {"                  F10                 ", TextId::strip_abort, PromptNumber{4}};

// PopupAbortOrShiftF10 shares the strip of PopupAbort, so its key line names F10 alone. A type
// without a case of its own gets the continue-or-quit strip.
const KeyChoice& ChoiceFor(PopupType type) {
  switch (type) {
    case PopupContinue: return kContinue;
    case PopupContinueOrAbort: return kContinueOrAbort;
    case PopupRetryOrAbort: return kRetryOrAbort;
    case PopupAbort:
    case PopupAbortOrShiftF10: return kAbort;
    default: return kContinueOrQuit;
  }
}

bool Accepts(PopupType type, KeyCode key) {
  return (key == KeyF2 && type != PopupAbort) || (key == KeyF10 && type != PopupContinue) ||
         (key == KeyShiftF10 && type == PopupAbortOrShiftF10);
}

// The box: columns 20..61, rows 11 to height + 12 on the screen.
constexpr int kBoxLeft = 19, kBoxTop = 10, kBoxRight = 61;
constexpr int kRedBackground = 4;
constexpr StatusNumber kKeyNotDefinedStatus{7};
constexpr PopupNumber kTimeoutPopup{39};

}  // namespace

KeyCode ShowPopup(const LineText& line1, const LineText& line2, const LineText& line3, const LineText& line4,
                  PopupType popupType) {
  // On the way out nobody answers: the box is not shown, and no answer is
  // given that a caller could take for continue or abort.
  if (EndingProgram()) return KeyLeave;
  const std::array<LineText, 4> lines = {line1, line2, line3, line4};
  // Rows inside the frame: 7 with a fourth line, 6 with three lines, 5 with two or fewer. A fourth
  // line after an empty third still takes 7, the third row staying blank.
  int height = 7;
  if (line4.empty()) height = line3.empty() ? 5 : 6;
  const KeyChoice& choice = ChoiceFor(popupType);

  // ShowPrompt with a message number overwrites these texts, so they are copied before the call.
  const LineText savedPrompt1 = gMessageLines.PromptLine1;
  const LineText savedPrompt2 = gMessageLines.PromptLine2;
  ShowPrompt(choice.prompt);
  ShowStatus(Blink::No, ClearAfter::No, kNoStatus);

  // Opened only after the prompt and status are drawn, since both leave the work area selected and
  // the lines below need the inside of the box as the region.
  DrawPopupFrame(kBoxLeft, kBoxTop, kBoxRight, height + 12);
  SetColors(gColors.HighlightColor, kRedBackground);
  // DrawPopupFrame has already blanked the inside in the background colour; this second clearing
  // turns it red and leaves the border alone.
  ClearRegion();
  for (int k = 1; k <= 4; ++k) {
    const LineText& line = lines[static_cast<size_t>(k - 1)];
    if (k > 2 && line.empty()) continue;
    // Centres in 40 columns: a line of 10 starts at column 16 with 15 columns free on both sides,
    // and one of 40 starts at column 1.
    MoveCursor(21 - static_cast<int>(line.size()) / 2, k + 1);
    WriteText(line);
  }
  SetColorsReverse();
  MoveCursor(2, height);
  WriteText(choice.keys);
  MoveCursor(2, height + 1);
  WriteText(Say(choice.labels));
  SetColorsNormal();

  // Read into a local, which is why CurrentKey keeps its value.
  KeyCode key = KeyNone;
  for (;;) {
    ReadKeyCode(key, NavigationMode);
    if (Accepts(popupType, key)) break;
    Beep();
    // A second wrong key in a row only beeps, because ShowStatus skips a number it drew last.
    ShowStatus(Blink::No, ClearAfter::No, kKeyNotDefinedStatus);
  }

  CloseSavedWindow(PopupSlot);
  gMessageLines.PromptLine1 = savedPrompt1;
  gMessageLines.PromptLine2 = savedPrompt2;
  // Draws the texts just put back, and selects the work area whatever region was in force on
  // entry.
  ShowPrompt(kPromptAsLeft);
  ShowStatus(Blink::No, ClearAfter::No, kNoStatus);
  return key;
}

void GetPopupText(PopupNumber n, LineText& line1, LineText& line2, LineText& line3, LineText& line4) {
  const PopupMessage m = PopupMessageText(n);
  line1 = m.Lines[0];
  line2 = m.Lines[1];
  line3 = m.Lines[2];
  line4 = m.Lines[3];
}

KeyCode ShowPopupMessage(PopupNumber n, PopupType popupType) {
  LineText line1, line2, line3, line4;
  GetPopupText(n, line1, line2, line3, line4);
  return ShowPopup(line1, line2, line3, line4, popupType);
}

// The answer is dropped, so the caller cannot tell F2 from a box left out because the program is
// ending.
void ShowTimeoutPopup() { ShowPopupMessage(kTimeoutPopup, PopupContinue); }

void DrawPopupFrame(int left, int top, int right, int bottom) {
  OpenSavedWindow(PopupSlot, left, top, right, bottom);
  SetColors(gColors.FrameColor, gColors.BackgroundColor);
  // The columns between the two corners: 61 - 19 - 2 = 40 for a message box.
  const int inner = right - left - 2;
  WriteRun(box::kSingleTopLeft, 1);
  WriteRun(box::kSingleHorizontal, inner);
  WriteRun(box::kSingleTopRight, 1);
  // One column and one row beyond the rectangle, so that the right-hand
  // border never wraps or scrolls.
  SetRegionCorners(left + 1, top + 1, right + 1, bottom + 1);
  // The side borders, between the top row and the bottom row; a box of 9 rows gets them on rows 2
  // to 8.
  for (int i = 2; i <= bottom - top - 1; ++i) {
    MoveCursor(1, i);
    WriteRun(box::kSingleVertical, 1);
    MoveCursor(right - left, i);
    WriteRun(box::kSingleVertical, 1);
  }
  MoveCursor(1, bottom - top);
  WriteRun(box::kSingleBottomLeft, 1);
  WriteRun(box::kSingleHorizontal, inner);
  WriteRun(box::kSingleBottomRight, 1);
  SetRegionCorners(left + 2, top + 2, right - 1, bottom - 1);
  MoveCursor(1, 1);
  ClearRegion();
}
