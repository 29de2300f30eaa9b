#include <string>
#include <utility>
#include <vector>

#include "core/setup_menu.h"
#include "ui/menu_bar_numbers.h"
#include "ui/menu_bars.h"

namespace {

// A bar text of the given length with each word at its 1-based column.
BarText Spread(size_t length, std::vector<std::pair<const char*, size_t>> words) {
  std::string s(length, ' ');
  for (const auto& [word, column] : words) s.replace(column - 1, std::char_traits<char>::length(word), word);
  return BarText(s);
}

}  // namespace

void SetConfigMenuBars() {
  gMenuBars[kSetupBar] = Spread(80, {{"HELP", 1}, {"PC", 20}, {"COLOR", 50}, {"EXIT", 76}});
  gMenuBars[kSetupBar + kSecondRowOffset] = Spread(79, {{"CONFIG", 18}, {"CONFIG", 50}});
  gMenuBars[kPcConfigBar] =
      Spread(80, {{"HELP", 1}, {"COMM", 19}, {"NEXT", 29}, {"SAVE", 59}, {"RESET", 66}, {"EXIT", 76}});
  gMenuBars[kPcConfigBar + kSecondRowOffset] = Spread(78, {{"TEST", 19}, {"DEVICE", 28}, {"DEFAULT", 64}});
  gMenuBars[kColorConfigBar] = Spread(80, {{"HELP", 1}, {"SAVE", 59}, {"RESET", 66}, {"EXIT", 76}});
  gMenuBars[kColorConfigBar + kSecondRowOffset] = Spread(79, {{"DEFAULT", 65}});
  gMenuBars[kPrintBar] = Spread(80, {});
  gMenuBars[kPrintBar + kSecondRowOffset] = Spread(79, {});
}
