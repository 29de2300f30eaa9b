#include "screen/keyboard.h"
#include "screen/text_screen.h"
#include "ui/menu_bars.h"
#include "ui/status_prompt.h"

namespace {

// Makes the next ShowStatus draw whatever number it is given.
constexpr int kNoStatusDrawn = -9999;

void EmptyStatusTexts() {
  gMessageLines.StatusLine1 = "";
  gMessageLines.StatusLine2 = "";
}

}  // namespace

void EnterScreen(PathText& saved, const LineText& title, MenuBarNumber bar) {
  gMenuState.EscapePending = false;
  EmptyStatusTexts();
  // The whole path as far as the saved copy holds it, so that the caller's
  // path comes back unchanged when it is longer than the area shows.
  saved = gMenuState.ScreenPath;
  gMenuState.ScreenPath.Append(title.view());
  ShowStatus(Blink::No, ClearAfter::No, kNoStatus);
  DrawScreenPath();
  ShowMenuBar(bar);
  gKeyboard.CurrentKey = KeyNone;
  SetColorsNormal();
  ClearRegion();
  gMessageLines.LastStatusNumber = kNoStatusDrawn;
}

void LeaveScreen(const PathText& saved, MenuBarNumber bar) {
  ShowMenuBar(bar);
  gMenuState.ScreenPath = saved;
  DrawScreenPath();
  EmptyStatusTexts();
  ShowStatus(Blink::No, ClearAfter::No, kNoStatus);
  gMessageLines.PromptLine1 = "";
  gMessageLines.PromptLine2 = "";
  ShowPrompt(kNoPrompt);
  if (!gMenuState.EscapePending) gKeyboard.CurrentKey = KeyNone;
  SetColorsNormal();
  ClearRegion();
}

void SetScreenPath(const ScreenPathText& path) { gMenuState.ScreenPath = path; }

void EndScreen() {
  ClearRegion();
  if (gKeyboard.CurrentKey == KeyEscape) gMenuState.EscapePending = true;
  gKeyboard.CurrentKey = KeyLeave;
}
