/*
 * Identifies the radio, then opens its information menu unless F10 was the last key.
 */
#include "core/menus.h"
#include "core/view_menu.h"
#include "radiolink/identification.h"
#include "screen/keyboard.h"

void OpenViewMenu(int callerBar) {
  IdentifyRadio(callerBar, false);
  if (gKeyboard.CurrentKey == KeyF10) return;
  ViewMenu(callerBar);
  gKeyboard.CurrentKey = KeyNone;
}
