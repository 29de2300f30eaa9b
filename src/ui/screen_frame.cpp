/*
 * Draws the fixed parts of the screen: the double-line frame with its title, the path of the
 * current screen and the model line. DrawScreenFrame works in whole-screen coordinates and leaves
 * the whole screen selected; the other two each clear and fill a region of their own and then
 * select the work area.
 */
#include "files/model_info.h"
#include "files/texts.h"
#include "screen/color_scheme.h"
#include "screen/text_screen.h"
#include "ui/line_drawing.h"
#include "ui/menu_bars.h"

namespace {

constexpr char kProductTitle[] = "KESTAVIN Workshop Tuner Console        ";
// The 39 characters, from column 2, end at column 40, just short of the divider at column 41;
// sizeof also counts the closing zero.
static_assert(sizeof(kProductTitle) - 1 == 39);

// The path area is one 39-column line.
constexpr size_t kPathWidth = 39;

void PutAt(int col, int row, char c) {
  MoveCursor(col, row);
  WriteRun(c, 1);
}

}  // namespace

void DrawScreenFrame() {
  ClearRegion();
  SelectRegion(WholeScreenRegion);
  SetColors(gColors.AccentColor, gColors.BackgroundColor);
  for (int row : {1, 6}) {
    MoveCursor(1, row);
    // Stops at column 79, as column 80 gets a corner or junction. The corners and junctions come
    // after the runs, which would otherwise overwrite them.
    WriteRun(box::kDoubleHorizontal, 79);
  }
  PutAt(1, 1, box::kDoubleTopLeft);
  PutAt(80, 1, box::kDoubleTopRight);
  PutAt(1, 6, box::kDoubleTeeRight);
  PutAt(41, 1, box::kDoubleTeeDown);
  PutAt(80, 6, box::kDoubleTeeLeft);
  PutAt(41, 6, box::kDoubleTeeUp);
  for (int row = 2; row <= 5; ++row) {
    for (int col : {1, 41, 80}) PutAt(col, row, box::kDoubleVertical);
  }
  for (int row = 7; row <= 21; ++row) {
    for (int col : {1, 80}) PutAt(col, row, box::kDoubleVertical);
  }
  MoveCursor(2, 22);
  WriteRun(box::kSingleHorizontal, 78);
  PutAt(1, 22, box::kDoubleUpSingleRight);
  PutAt(80, 22, box::kDoubleUpSingleLeft);
  MoveCursor(2, 2);
  SetColors(gColors.LabelColor, gColors.BackgroundColor);
  WriteText(kProductTitle);
}

void DrawScreenPath() {
  SelectRegion(PathRegion);
  const uint8_t found = gTextScreen.CurrentAttribute;
  SetColors(gColors.StatusColor, gColors.BackgroundColor);
  ClearRegion();
  MoveCursor(1, 2);
  const std::string_view path = gMenuState.ScreenPath.view();
  // A long path keeps its end, where the current screen stands: of 45 characters the first 6 are
  // dropped.
  WriteText(path.size() > kPathWidth ? path.substr(path.size() - kPathWidth) : path);
  RestoreAttribute(found);
  SelectRegion(WorkRegion);
}

void ShowModelLine() {
  SelectRegion(ModelLineRegion);
  SetColors(gColors.LabelColor, gColors.BackgroundColor);
  ClearRegion();
  WriteText(gModel.ModelDescription);
  // The label starts at column 16 whatever the description's length, so it overwrites a
  // description from its 16th character on.
  MoveCursor(16, 1);
  WriteText(Say(TextId::model_line));
  WriteConsoleLine(gModel.ModelNumberText);
  SetColorsNormal();
  SelectRegion(WorkRegion);
}
