#include "core/main_menu.h"

#include "core/menus.h"
#include "core/program.h"
#include "core/setup_menu.h"
#include "files/texts.h"
#include "radiolink/serial_driver.h"
#include "screen/keyboard.h"
#include "ui/menu_bar_numbers.h"
#include "ui/menu_bars.h"
#include "ui/popups.h"
#include "ui/status_prompt.h"

namespace {

// The codeplug changes not yet programmed nor saved; the question before leaving.
constexpr PopupNumber kChangesPendingPopup{13}, kLeaveProgramPopup{23};

MenuPageTable MainMenuPage() {
  MenuPageTable page;
  page[0] = Say(TextId::menu_main_title);
  page[1] = Say(TextId::menu_help_line);
  page[2] = Say(TextId::menu_main_f2);
  page[3] = "F3  -";
  page[4] = Say(TextId::menu_main_f4);
  page[5] = "F5  -";
  page[6] = "F6  -";
  page[7] = "F7  -";
  page[8] = "F8  -";
  page[9] = Say(TextId::menu_main_f9);
  page[10] = Say(TextId::menu_main_f10);
  return page;
}

}  // namespace

void MainMenu() {
  KeyCode& key = gKeyboard.CurrentKey;
  PathText saved;
  // The bars in the language the setup may just have changed.
  LoadMenuBars();
  EnterScreen(saved, LineText::Blank(), kMainMenuBar);
  key = KeyNone;
  while (key != KeyLeave) {
    LoadMenuBars();
    SetScreenPath(ScreenPathText::Blank());
    ShowMenuPage(MainMenuPage());
    switch (key) {
      case KeyF1:
      case KeyShiftF1:
        OpenMainMenuHelp(kMainMenuBar);
        key = KeyNone;
        break;
      case KeyF2: {
        // No answer on the way out of the program leaves the menu.
        const KeyCode answer =
            gProgram.CodeplugState != 1 ? ShowPopupMessage(kChangesPendingPopup, PopupContinueOrQuit) : KeyF2;
        if (answer == KeyF2) {
          ServiceMenu(kMainMenuBar);
          gProgram.CodeplugState = 1;
        }
        key = answer == KeyLeave ? KeyLeave : KeyNone;
        break;
      }
      case KeyF4:
        // An Esc that left the view menu does not leave this one.
        OpenViewMenu(kMainMenuBar);
        key = KeyNone;
        break;
      case KeyF9:
        SetupMenu(kMainMenuBar);
        SetBusSpeed(1200, 0x03);
        key = KeyNone;
        break;
      case KeyF10:
      case KeyEscape:
        if (ShowPopupMessage(gProgram.CodeplugState == 3 ? kChangesPendingPopup : kLeaveProgramPopup,
                             PopupContinueOrQuit) != KeyF2) {
          key = KeyLeave;
        }
        break;
      default:
        RefuseUndefinedKey();
        break;
    }
  }
  LeaveScreen(saved, kMainMenuBar);
}
