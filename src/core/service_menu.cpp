#include "core/service_menu.h"

#include <string>

#include "alignment/alignment_screens.h"
#include "core/menus.h"
#include "help/help_topics.h"
#include "radiolink/identification.h"
#include "record/service_record.h"
#include "screen/keyboard.h"
#include "screen/text_screen.h"
#include "ui/menu_bar_numbers.h"
#include "ui/menu_bars.h"
#include "ui/popups.h"
#include "ui/status_prompt.h"

namespace {

constexpr int kNotSupportedPopup = 56;

void FillServiceMenuPage() {
  gMenuPage[0] = "SERVICE MENU";
  gMenuPage[2] = "F2  - ALIGNMENT Radio Alignment";
  for (int i = 3; i <= 9; ++i) gMenuPage[static_cast<size_t>(i)] = "F" + std::to_string(i) + "  -";
  gMenuPage[10] = "F10 - EXIT Return To MAIN MENU";
}

void FillAlignmentMenuPage() {
  gMenuPage[0] = "ALIGNMENT MENU";
  gMenuPage[2] = "F2  - RSSI ADJUST Receive Signal Strength";
  gMenuPage[3] = "F3  - VCO DEVIATION";
  gMenuPage[4] = "F4  - LOW PORT Modulation";
  gMenuPage[5] = "F5  - REF OSC WARP";
  gMenuPage[6] = "F6  -";
  gMenuPage[7] = "F7  - TX POWER";
  gMenuPage[8] = "F8  -";
  gMenuPage[9] = "F9  - BATTERY THRESHOLD Adjustment";
  gMenuPage[10] = "F10 - EXIT Return To SERVICE MENU";
}

// After help: the menu goes on unless Escape unwinds it.
void StayInMenu() {
  if (gKeyboard.CurrentKey != KeyLeave) gKeyboard.CurrentKey = KeyNone;
}

// What a screen left on the work area goes before the menu is drawn again.
void ClearForTheMenu() {
  if (gKeyboard.CurrentKey == KeyLeave) return;
  SetColorsNormal();
  ClearRegion();
}

}  // namespace

void AlignmentMenu(int callerBar) {
  KeyCode& key = gKeyboard.CurrentKey;
  PathText saved;
  EnterScreen(saved, " - ALIGNMENT", kAlignmentBar);
  while (key != KeyLeave) {
    FillAlignmentMenuPage();
    ShowMenuPage();
    switch (key) {
      case KeyF1:
      case KeyShiftF1:
        OpenHelp(kAlignmentHelpTopic, kAlignmentBar);
        StayInMenu();
        break;
      case KeyF2:
        RssiScreen(kAlignmentBar);
        break;
      case KeyF4:
        LowPortScreen(kAlignmentBar);
        break;
      case KeyF9:
        BatteryThresholdScreen(kAlignmentBar);
        break;
      case KeyF3:
      case KeyF5:
      case KeyF7:
        ShowPopupMessage(kNotSupportedPopup, PopupContinue);
        key = KeyNone;
        break;
      case KeyF10:
      case KeyEscape:
        EndScreen();
        break;
      default:
        RefuseUndefinedKey();
        break;
    }
    ClearForTheMenu();
  }
  LeaveScreen(saved, callerBar);
}

void ServiceMenu(int callerBar) {
  KeyCode& key = gKeyboard.CurrentKey;
  PathText saved;
  EnterScreen(saved, "SERVICE", kServiceBar);
  while (key != KeyLeave) {
    FillServiceMenuPage();
    ShowMenuPage();
    switch (key) {
      case KeyF1:
      case KeyShiftF1:
        OpenHelp(kServiceHelpTopic, kServiceBar);
        StayInMenu();
        break;
      case KeyF2:
        // Identification reads the pointers the alignment screens write through.
        IdentifyRadio(kServiceBar, false);
        if (key == KeyF10) {
          key = KeyNone;
        } else {
          AlignmentMenu(kServiceBar);
          RecordVisitEnd();
        }
        break;
      case KeyF10:
      case KeyEscape:
        EndScreen();
        break;
      default:
        RefuseUndefinedKey();
        break;
    }
    ClearForTheMenu();
  }
  LeaveScreen(saved, callerBar);
}
