#include "core/radio_info_print.h"

#include "help/screen_print.h"
#include "screen/keyboard.h"

// The menu on the screen, under the report header with the radio's identity,
// then a form feed so that the page comes out.
void PrintRadioInformation(int callerBar) {
  ScreenPrint(true, true, true, 0, 0, callerBar);
  gKeyboard.CurrentKey = KeyNone;
}
