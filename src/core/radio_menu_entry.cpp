/*
 * Puts a radio identification in front of a menu, and closes the visit in the service record once
 * that menu returns.
 */
#include "core/menu_runner.h"
#include "core/menus.h"
#include "core/view_menu.h"
#include "radiolink/identification.h"
#include "record/service_record.h"

bool IdentifyThenRunMenu(void (*menu)(MenuBarNumber), MenuBarNumber callerBar) {
  // Identification reads the pointers the screens write through.
  if (!IdentifiedToGoOn(IdentifyRadio())) return false;
  menu(callerBar);
  RecordVisitEnd();
  return true;
}

void OpenViewMenu(MenuBarNumber callerBar) { IdentifyThenRunMenu(ViewMenu, callerBar); }
