#include "core/radio_info_print.h"

#include "screen/keyboard.h"
#include "ui/popups.h"

// Until printing is part of the program, the key answers that the function
// is not offered.
void PrintRadioInformation(int) {
  ShowPopupMessage(56, PopupContinue);
  gKeyboard.CurrentKey = KeyNone;
}
