#include "core/view_menu.h"

#include "core/menus.h"
#include "core/radio_info_print.h"
#include "help/help_topics.h"
#include "radioinfo/bandwidth_screen.h"
#include "radioinfo/serial_number_screen.h"
#include "screen/keyboard.h"
#include "ui/menu_bar_numbers.h"
#include "ui/menu_bars.h"
#include "ui/status_prompt.h"

namespace {

void FillViewMenuBar() {
  gMenuBars[kViewMenuBar] = "HELP  BANDWIDTH  SERIAL           PRINT                                    EXIT";
  gMenuBars[kViewMenuBar + 30] = "                 NUMBER";
}

void FillViewMenuPage() {
  gMenuPage[0] = "RADIO INFORMATION MENU";
  gMenuPage[1] = "F1  - HELP";
  gMenuPage[2] = "F2  - BANDWIDTH View / Program Transmit And Receive Limits";
  gMenuPage[3] = "F3  - SERIAL NUMBER View / Program Radio Serial Number";
  gMenuPage[4] = "F4  -";
  gMenuPage[5] = "F5  - PRINT Radio Information";
  gMenuPage[6] = "F6  -";
  gMenuPage[7] = "F7  -";
  gMenuPage[8] = "F8  -";
  gMenuPage[9] = "F9  -";
  gMenuPage[10] = "F10 - EXIT To Main Menu";
}

// After a screen or help: stay in the menu unless Escape unwinds it.
void BackInMenu() {
  if (gKeyboard.CurrentKey != KeyLeave) gKeyboard.CurrentKey = KeyNone;
}

}  // namespace

void ViewMenu(int callerBar) {
  FillViewMenuBar();
  PathText saved;
  EnterScreen(saved, ":VIEW", kViewMenuBar);
  KeyCode& key = gKeyboard.CurrentKey;
  while (key != KeyLeave) {
    FillViewMenuPage();
    ShowMenuPage();
    switch (key) {
      case KeyF1:
      case KeyShiftF1:
        OpenHelp(kViewMenuHelpTopic, kViewMenuBar);
        BackInMenu();
        break;
      case KeyF2:
        BandwidthScreen(kViewMenuBar);
        BackInMenu();
        break;
      case KeyF3:
        SerialNumberScreen(kViewMenuBar);
        BackInMenu();
        break;
      case KeyF5:
        PrintRadioInformation(kViewMenuBar);
        BackInMenu();
        break;
      case KeyF10:
      case KeyEscape:
        EndScreen();
        break;
      default:
        RefuseUndefinedKey();
        break;
    }
  }
  LeaveScreen(saved, callerBar);
}
