/*
 * Offers the bandwidth screen, the serial number screen and the printout as a menu described by
 * constant tables. ViewMenu fills the menu's bar and then hands control to RunMenu.
 */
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

// Done at each entry, so the bar is in the language then in force.
void FillViewMenuBar() {
  SetMenuBar(kViewMenuBar, BarText(Say(TextId::menu_view_bar_1)), BarText(Say(TextId::menu_view_bar_2)));
}

constexpr MenuChoice kViewChoices[] = {
    {KeyF2, TextId::menu_view_f2, BandwidthScreen},
    {KeyF3, TextId::menu_view_f3, SerialNumberScreen},
    {KeyF5, TextId::menu_view_f5, PrintRadioInformation},
};

constexpr Menu kViewMenu = {TextId::menu_view_path, kViewMenuBar, kViewMenuHelpTopic, TextId::menu_view_title, nullptr,
                            kViewChoices, TextId::menu_view_f10, false};

}  // namespace

void ViewMenu(MenuBarNumber callerBar) {
  FillViewMenuBar();
  RunMenu(kViewMenu, callerBar);
}
