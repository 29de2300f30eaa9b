#include "core/menus.h"
#include "screen/keyboard.h"
#include "ui/popups.h"

// Until the help viewer is part of the program, help answers that the
// function is not offered.
namespace {
void NotOffered() {
  ShowPopupMessage(56, 0);
  gKeyboard.CurrentKey = KeyNone;
}
}  // namespace

void OpenMainMenuHelp(int) { NotOffered(); }
void OpenHelp(int, int) { NotOffered(); }
