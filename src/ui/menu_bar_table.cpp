#include <iterator>

#include "files/texts.h"
#include "screen/keyboard.h"
#include "screen/text_screen.h"
#include "ui/menu_bar_numbers.h"
#include "ui/menu_bars.h"

MenuBarState gMenuState;

void ResetMenuBarState() {
  gMenuState = MenuBarState{};
  LoadMenuBars();
}

namespace {

constexpr char kKeyHeader[] =
    " F1       F2       F3      F4      F5      F6      F7      F8      F9      F10  ";
static_assert(sizeof(kKeyHeader) - 1 == 80);
static_assert(std::size(kBarLines) <= kSecondRowOffset + 1);

}  // namespace

void LoadMenuBars() {
  gMenuBars.fill(BlankText<80>());
  gMenuBars[1] = kKeyHeader;
  // A bar row without a text (bar.N.L in po/en.po) stays BlankText.
  for (size_t n = 2; n < std::size(kBarLines); ++n) {
    if (kBarLines[n][0] != TextId::none) gMenuBars[n] = Say(kBarLines[n][0]);
    if (kBarLines[n][1] != TextId::none) gMenuBars[n + kSecondRowOffset] = Say(kBarLines[n][1]);
  }
}

void SetMenuBar(MenuBarNumber n, const BarText& row1, const BarText& row2) {
  gMenuBars[static_cast<size_t>(n)] = row1;
  gMenuBars[static_cast<size_t>(n + kSecondRowOffset)] = row2;
}

void ShowMenuBar(MenuBarNumber n) {
  SelectRegion(KeyBarRegion);
  const uint8_t found = gTextScreen.CurrentAttribute;
  SetColorsReverse();
  ClearRegion();
  WriteText(gMenuBars[1]);
  const bool known = n >= 1 && n <= 30;
  MoveCursor(1, 2);
  WriteText(known ? gMenuBars[n] : BlankText<80>());
  MoveCursor(1, 3);
  WriteText(known ? gMenuBars[n + 30] : BlankText<80>());
  // The main menu's bar ends in EXIT over TO DOS; text output cannot reach the
  // last screen cell without scrolling the bar.
  if (n == kMainMenuBar) WriteCornerChar('S');
  RestoreAttribute(found);
  SelectRegion(WorkRegion);
}
