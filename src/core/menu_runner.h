// The menus below the main menu are data: a page of lines and a table of the
// function keys that do something; a key without a row shows its bare line
// ("F6  -"). RunMenu gives every one the same rules:
// F1 (and Shift-F1) opens the menu's help, F10 and Esc leave it, a key with
// an action runs it, and any other key is refused with status 7 and a beep.
// After help or an action the menu goes on, unless Esc unwound it.
#pragma once

#include <span>

#include "files/texts.h"
#include "help/help_topics.h"
#include "screen/keyboard.h"
#include "ui/menu_bar_numbers.h"
#include "ui/menu_bars.h"

struct MenuChoice {
  KeyCode key;
  TextId line;               // the key's line on the menu page
  void (*action)(MenuBarNumber bar);   // given the menu's own bar
};

struct Menu {
  TextId pathTitle;       // added to the screen path while the menu runs
  MenuBarNumber bar;
  HelpTopicNumber helpTopic;
  TextId title;           // TextId::none leaves what fillPage set
  void (*fillPage)(MenuPageTable& page);  // lines from elsewhere (the label table); may be nullptr
  std::span<const MenuChoice> choices;  // those of F2..F9 that do something
  TextId exitLine;        // F10's line
  // Whether the work area is cleared after each key that does not leave the
  // menu, before the page is drawn again.
  bool clearAfterKey;
};

// Runs the menu until it is left; callerBar is shown again afterwards.
void RunMenu(const Menu& menu, MenuBarNumber callerBar);

// A radio's visit from a menu: identifies the radio, then runs menu and
// records the visit's end. False, the menu not run, when the identification
// did not end with a radio to go on with.
bool IdentifyThenRunMenu(void (*menu)(MenuBarNumber), MenuBarNumber callerBar);
