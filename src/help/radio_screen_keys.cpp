/*
 * Handles the keys a radio screen leaves over: help opens only if NotWhileKeyed allows it, F10 and
 * Esc end the screen, others beep.
 */
#include "help/radio_screen_keys.h"

#include "help/help_viewer.h"
#include "radiolink/keying.h"
#include "radiolink/radio_readout.h"
#include "ui/menu_bars.h"

void RadioScreenSharedKey(KeyCode key, HelpTopicNumber topic, MenuBarNumber bar) {
  switch (key) {
    case KeyF1:
    case KeyShiftF1:
      if (NotWhileKeyed(gRadioReadout.ScreenKeyed != 0)) HelpScreen(topic, bar);
      break;
    case KeyF10:
    case KeyEscape:
      EndScreen();
      break;
    default:
      Beep();
      break;
  }
}
