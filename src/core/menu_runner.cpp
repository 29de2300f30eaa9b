#include "core/menu_runner.h"

#include "core/menus.h"
#include "help/help_viewer.h"
#include "screen/text_screen.h"
#include "ui/menu_bars.h"
#include "ui/status_prompt.h"

namespace {

void FillPage(const Menu& menu) {
  if (menu.fillPage != nullptr) menu.fillPage();
  if (menu.title != nullptr) gMenuPage[0] = menu.title;
  for (const MenuChoice& c : menu.choices) {
    if (c.line != nullptr) gMenuPage[static_cast<size_t>(c.key - KeyF1 + 1)] = c.line;
  }
  gMenuPage[10] = menu.exitLine;
}

const MenuChoice* ChoiceFor(const Menu& menu, KeyCode key) {
  for (const MenuChoice& c : menu.choices) {
    if (c.key == key && c.action != nullptr) return &c;
  }
  return nullptr;
}

}  // namespace

void RunMenu(const Menu& menu, int callerBar) {
  KeyCode& key = gKeyboard.CurrentKey;
  PathText saved;
  EnterScreen(saved, menu.pathTitle, menu.bar);
  while (key != KeyLeave) {
    FillPage(menu);
    ShowMenuPage();
    if (key == KeyF1 || key == KeyShiftF1) {
      HelpScreen(menu.helpTopic, menu.bar);
      if (key != KeyLeave) key = KeyNone;
    } else if (key == KeyF10 || key == KeyEscape) {
      EndScreen();
    } else if (const MenuChoice* c = ChoiceFor(menu, key)) {
      c->action(menu.bar);
      if (key != KeyLeave) key = KeyNone;
    } else {
      RefuseUndefinedKey();
    }
    if (menu.clearAfterKey && key != KeyLeave) {
      SetColorsNormal();
      ClearRegion();
    }
  }
  LeaveScreen(saved, callerBar);
}
