#include <string>
#include <utility>
#include <vector>

#include "core/setup_menu.h"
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
  gMenuBars[2] = Spread(80, {{"HELP", 1}, {"PC", 20}, {"COLOR", 50}, {"EXIT", 76}});
  gMenuBars[32] = Spread(79, {{"CONFIG", 18}, {"CONFIG", 50}});
  gMenuBars[4] = Spread(80, {{"HELP", 1}, {"COMM", 19}, {"SAVE", 59}, {"RESET", 66}, {"EXIT", 76}});
  gMenuBars[34] = Spread(78, {{"TEST", 19}, {"DEFAULT", 64}});
  gMenuBars[5] = Spread(80, {{"HELP", 1}, {"SAVE", 59}, {"RESET", 66}, {"EXIT", 76}});
  gMenuBars[35] = Spread(79, {{"DEFAULT", 65}});
  gMenuBars[10] = Spread(80, {});
  gMenuBars[40] = Spread(79, {});
}
