/*
 * Shows a menu page centred on column 40, then reads one key and leaves it in gKeyboard for the
 * caller to judge.
 */
#include "files/texts.h"
#include "screen/keyboard.h"
#include "screen/text_screen.h"
#include "ui/line_drawing.h"
#include "ui/menu_bars.h"
#include "ui/status_prompt.h"

namespace {

constexpr PromptNumber kSelectFunctionKeyPrompt{1};

}  // namespace

void ShowMenuPage(MenuPageTable page) {
  if (page[0].empty()) page[0] = Say(TextId::menu_untitled);
  page[1] = Say(TextId::menu_help_line);
  const int length = static_cast<int>(page[0].size());
  // A title of 10 characters starts at column 35; the line under it gets the same start and
  // length.
  MoveCursor(40 - length / 2, 2);
  WriteText(page[0]);
  MoveCursor(40 - length / 2, 3);
  WriteRun(box::kSingleHorizontal, length);
  for (int i = 1; i <= 10; ++i) {
    MoveCursor(8, i + 4);
    WriteText(page[i]);
  }
  ShowPrompt(kSelectFunctionKeyPrompt);
  ReadKeyCode(gKeyboard.CurrentKey, NavigationMode);
}
