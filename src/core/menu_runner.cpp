/*
 * Turns a Menu table into a running screen: the page is composed afresh on each pass, then the key
 * held in gKeyboard.CurrentKey is acted on. That shared variable steers the loop, since KeyLeave
 * ends it and KeyNone keeps it going.
 */
#include "core/menu_runner.h"

#include <iterator>

#include "core/menus.h"
#include "help/help_viewer.h"
#include "screen/text_screen.h"
#include "ui/menu_bars.h"
#include "ui/status_prompt.h"

namespace {

// The key names are the same in every language.
constexpr const char* kBareKeyLines[] = {"F2  -", "F3  -", "F4  -", "F5  -", "F6  -", "F7  -", "F8  -", "F9  -"};

MenuPageTable PageOf(const Menu& menu) {
  MenuPageTable page;
  // The bare lines go in first, so that fillPage, the title and the choices can overwrite them.
  for (size_t i = 0; i < std::size(kBareKeyLines); ++i) page[i + 2] = kBareKeyLines[i];
  if (menu.fillPage != nullptr) menu.fillPage(page);
  if (menu.title != TextId::none) page[0] = Say(menu.title);
  // A key's row is its distance from KeyF1 plus one, so F2 lands on row 2.
  for (const MenuChoice& c : menu.choices) page[static_cast<size_t>(c.key - KeyF1 + 1)] = Say(c.line);
  page[10] = Say(menu.exitLine);
  return page;
}

const MenuChoice* ChoiceFor(const Menu& menu, KeyCode key) {
  for (const MenuChoice& c : menu.choices) {
    if (c.key == key) return &c;
  }
  return nullptr;
}

}  // namespace

void RunMenu(const Menu& menu, MenuBarNumber callerBar) {
  KeyCode& key = gKeyboard.CurrentKey;
  PathText saved;
  EnterScreen(saved, Say(menu.pathTitle), menu.bar);
  while (key != KeyLeave) {
    ShowMenuPage(PageOf(menu));
    if (key == KeyF1 || key == KeyShiftF1) {
      HelpScreen(menu.helpTopic, menu.bar);
      // A KeyLeave set inside the help must survive, or Esc could not unwind this menu too.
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
