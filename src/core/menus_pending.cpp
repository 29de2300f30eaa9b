#include "core/menus.h"
#include "screen/keyboard.h"
#include "ui/popups.h"

// Until the alignment and radio information screens are part of the
// program, their menu keys answer that the function is not offered.
namespace {
void NotOffered() {
  ShowPopupMessage(56, 0);
  gKeyboard.CurrentKey = KeyNone;
}
}  // namespace

void ServiceMenu(int) { NotOffered(); }
void OpenViewMenu(int) { NotOffered(); }
