/*
 * Draws the status and prompt areas from the texts in gMessageLines, which hold what was last
 * shown or what a caller has put there. A positive number first loads its table texts into them,
 * so a later negative number shows those again unless they were replaced. Status drawing goes
 * through DrawStatus, which skips repeats; ShowPrompt draws each time. Both put the attribute back
 * as found but select the work area rather than the region they found.
 */
#include "ui/status_prompt.h"

#include "platform/platform.h"
#include "screen/color_scheme.h"
#include "screen/keyboard.h"
#include "screen/text_screen.h"
#include "ui/message_tables.h"

MessageLineState gMessageLines;

void ResetMessageLineState() { gMessageLines = MessageLineState{}; }

namespace {

constexpr int kStatusClearDelayMs = 2000;
constexpr StatusNumber kKeyNotDefinedStatus{7};

// Message n into the line pair: the table's texts, empty for 0, unchanged for
// a negative number.
template <typename Number>
void FillLines(Number n, TwoLineMessage (*lookup)(Number), LineText& line1, LineText& line2) {
  if (n > 0) {
    const TwoLineMessage m = lookup(n);
    line1 = m.Line1;
    line2 = m.Line2;
  } else if (n == 0) {
    line1 = "";
    line2 = "";
  }
}

void WriteTwoLines(const LineText& line1, const LineText& line2) {
  MoveCursor(1, 1);
  WriteText(line1);
  MoveCursor(1, 2);
  WriteText(line2);
}

enum class StatusClear { Never, AfterDelay, Later };

void DrawStatus(Blink blink, StatusClear clear, StatusNumber n) {
  MessageLineState& m = gMessageLines;
  // A repeat is skipped whole, blink and clearing included. -1 is exempt because the texts behind
  // it may have changed. The remembered number starts at 0, so clearing right after a reset draws
  // nothing.
  if (n != m.LastStatusNumber || m.LastStatusNumber == -1) {
    // This message owns the area now.
    CancelRegionClear();
    const uint8_t found = gTextScreen.CurrentAttribute;
    SetColors(gColors.StatusColor, gColors.BackgroundColor);
    // Taken before the blinking colour is set, so that the later clearing blanks the area in the
    // plain status colours.
    const uint8_t areaAttribute = gTextScreen.CurrentAttribute;
    SelectRegion(StatusRegion);
    ClearRegion();
    if (blink == Blink::Yes) SetColors(gColors.StatusColor + 16, gColors.BackgroundColor);
    FillLines(n, StatusMessage, m.StatusLine1, m.StatusLine2);
    WriteTwoLines(m.StatusLine1, m.StatusLine2);
    if (clear == StatusClear::AfterDelay) {
      // Holds the caller for the full two seconds; the Later branch only notes the time at which
      // to clear and returns.
      DelayMs(kStatusClearDelayMs);
      SelectRegion(StatusRegion);
      ClearRegion();
    } else if (clear == StatusClear::Later) {
      ClearRegionLater(StatusRegion, areaAttribute, ThePlatform().MonotonicMs() + kStatusClearDelayMs);
    }
    RestoreAttribute(found);
    SelectRegion(WorkRegion);
  }
  m.LastStatusNumber = n;
}

}  // namespace

void ShowStatus(Blink blink, ClearAfter clearAfter, StatusNumber n) {
  DrawStatus(blink, clearAfter == ClearAfter::Pause ? StatusClear::AfterDelay : StatusClear::Never, n);
}

void ShowStatusClearingLater(Blink blink, StatusNumber n) { DrawStatus(blink, StatusClear::Later, n); }

void ShowStatusLines(const LineText& line1, const LineText& line2, Blink blink, ClearAfter clearAfter) {
  gMessageLines.StatusLine1 = line1;
  gMessageLines.StatusLine2 = line2;
  ShowStatus(blink, clearAfter, kStatusAsLeft);
}

// Keeps a memory apart from that of ShowStatus: a message drawn by another call in between does
// not make n new here. It starts at -2, so the first 0 or positive number is passed on; ShowStatus
// may still skip it as its own repeat.
void ShowStatusOnce(Blink blink, ClearAfter clearAfter, StatusNumber n) {
  MessageLineState& m = gMessageLines;
  if (n != m.LastAdjustStatus || m.LastAdjustStatus == -1) ShowStatus(blink, clearAfter, n);
  m.LastAdjustStatus = n;
}

void ShowPrompt(PromptNumber n) {
  MessageLineState& m = gMessageLines;
  SelectRegion(PromptRegion);
  const uint8_t found = gTextScreen.CurrentAttribute;
  SetColors(gColors.PromptColor, gColors.BackgroundColor);
  ClearRegion();
  // There is no test for a repeat, which lets a popup box redraw the old prompt with the negative
  // number after putting its texts back.
  FillLines(n, PromptMessage, m.PromptLine1, m.PromptLine2);
  WriteTwoLines(m.PromptLine1, m.PromptLine2);
  RestoreAttribute(found);
  SelectRegion(WorkRegion);
}

void ShowPromptLines(const LineText& line1, const LineText& line2) {
  gMessageLines.PromptLine1 = line1;
  gMessageLines.PromptLine2 = line2;
  ShowPrompt(kPromptAsLeft);
}

void SetMessageTexts(const LineText& text) {
  MessageLineState& m = gMessageLines;
  m.StatusLine1 = m.StatusLine2 = m.PromptLine1 = m.PromptLine2 = text;
}

void RefuseUndefinedKey() {
  ShowStatus(Blink::No, ClearAfter::No, kKeyNotDefinedStatus);
  // Sounds for each refused key, even when the message is already up and not redrawn.
  Beep();
}
