#include "core/view_menu.h"
#include "screen/keyboard.h"
#include "ui/popups.h"

// Until the radio information screens are part of the program, the menu
// answers that the function is not offered.
void ViewMenu(int) {
  ShowPopupMessage(56, PopupContinue);
  gKeyboard.CurrentKey = KeyNone;
}
