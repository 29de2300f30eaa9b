#include <string>

#include "core/setup_menu.h"
#include "files/texts.h"
#include "ui/menu_bar_numbers.h"
#include "ui/menu_bars.h"

void SetConfigMenuBars() {
  SetMenuBar(kSetupBar, BarText(Say(TextId::bar_setup_row_1)), BarText(Say(TextId::bar_setup_row_2)));
  SetMenuBar(kPcConfigBar, BarText(Say(TextId::bar_pc_config_row_1)), BarText(Say(TextId::bar_pc_config_row_2)));
  SetMenuBar(kColorConfigBar, BarText(Say(TextId::bar_color_config_row_1)),
             BarText(Say(TextId::bar_color_config_row_2)));
  // The print bar has no labels: its rows are blank in every language.
  SetMenuBar(kPrintBar, BarText(std::string(80, ' ')), BarText(std::string(79, ' ')));
}
