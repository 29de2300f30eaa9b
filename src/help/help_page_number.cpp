#include <cstdio>

#include "files/texts.h"
#include "help/help_viewer.h"
#include "screen/text_screen.h"

namespace {

// Two digits with a leading zero; a larger number keeps its last two.
Text<2> TwoDigits(int n) {
  char digits[3];
  const int last = ((n % 100) + 100) % 100;
  std::snprintf(digits, sizeof digits, "%02d", last);
  return Text<2>(digits);
}

}  // namespace

void ShowPageNumber(int page, int pages) {
  SelectRegion(PathRegion);
  MoveCursor(1, 1);
  if (pages > 1) {
    Text<13> indicator = Say(TextId::help_page);
    indicator.Append(TwoDigits(page).view());
    indicator.Append(Say(TextId::help_page_of));
    indicator.Append(TwoDigits(pages).view());
    WriteText(indicator);
  } else {
    WriteText("             ");
  }
  SelectRegion(WorkRegion);
}
