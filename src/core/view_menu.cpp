#include "core/view_menu.h"

#include "core/menu_runner.h"
#include "core/radio_info_print.h"
#include "help/help_topics.h"
#include "help/help_viewer.h"
#include "radioinfo/bandwidth_screen.h"
#include "radioinfo/serial_number_screen.h"
#include "screen/keyboard.h"
#include "ui/menu_bar_numbers.h"
#include "ui/menu_bars.h"

namespace {

void FillViewMenuBar() {
  gMenuBars[kViewMenuBar] = "HELP  BANDWIDTH  SERIAL           PRINT                                    EXIT";
  gMenuBars[kViewMenuBar + kSecondRowOffset] = "                 NUMBER";
}

constexpr MenuChoice kViewChoices[] = {
    {KeyF2, "F2  - BANDWIDTH View / Program Transmit And Receive Limits", BandwidthScreen},
    {KeyF3, "F3  - SERIAL NUMBER View / Program Radio Serial Number", SerialNumberScreen},
    {KeyF4, "F4  -", nullptr},
    {KeyF5, "F5  - PRINT Radio Information", PrintRadioInformation},
    {KeyF6, "F6  -", nullptr},
    {KeyF7, "F7  -", nullptr},
    {KeyF8, "F8  -", nullptr},
    {KeyF9, "F9  -", nullptr},
};

constexpr Menu kViewMenu = {":VIEW", kViewMenuBar, kViewMenuHelpTopic, "RADIO INFORMATION MENU", nullptr,
                            kViewChoices, "F10 - EXIT To Main Menu", false};

}  // namespace

void ViewMenu(int callerBar) {
  FillViewMenuBar();
  RunMenu(kViewMenu, callerBar);
}
