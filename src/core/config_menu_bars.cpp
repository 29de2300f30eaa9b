#include <string>

#include "core/setup_menu.h"
#include "files/texts.h"
#include "ui/menu_bar_numbers.h"
#include "ui/menu_bars.h"

void SetConfigMenuBars() {
  gMenuBars[kSetupBar] = Say(TextId::bar_setup_row_1);
  gMenuBars[kSetupBar + kSecondRowOffset] = Say(TextId::bar_setup_row_2);
  gMenuBars[kPcConfigBar] = Say(TextId::bar_pc_config_row_1);
  gMenuBars[kPcConfigBar + kSecondRowOffset] = Say(TextId::bar_pc_config_row_2);
  gMenuBars[kColorConfigBar] = Say(TextId::bar_color_config_row_1);
  gMenuBars[kColorConfigBar + kSecondRowOffset] = Say(TextId::bar_color_config_row_2);
  // The print bar has no labels: its rows are blank in every language.
  gMenuBars[kPrintBar] = std::string(80, ' ');
  gMenuBars[kPrintBar + kSecondRowOffset] = std::string(79, ' ');
}
