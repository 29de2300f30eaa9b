#include "core/menus.h"
#include "core/view_menu.h"
#include "radiolink/identification.h"
#include "record/service_record.h"
#include "screen/keyboard.h"

void OpenViewMenu(int callerBar) {
  IdentifyRadio(callerBar, false);
  if (gKeyboard.CurrentKey == KeyF10) return;
  ViewMenu(callerBar);
  RecordVisitEnd();
  gKeyboard.CurrentKey = KeyNone;
}
