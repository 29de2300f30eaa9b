/*
 * Keeps a copy of a screen rectangle while a window lies over it. Opening records the cursor, the
 * region and the cells in the chosen slot before blanking the rectangle; closing writes them back.
 * Each slot holds one window, so opening it again before closing loses the first copy.
 */
#include <algorithm>

#include "platform/platform.h"
#include "ui/popups.h"

PopupState gPopups;

void ResetPopupState() { gPopups = PopupState{}; }

namespace {

// Calls the rectangle's cells in saving order, as far as a slot holds them.
template <typename Visit>
void ForEachSavedCell(const SaveSlot& s, Visit visit) {
  // Opening and closing share this walk, so index i means the same cell in both. At 80 columns
  // wide, the 1200 cells are used up after 15 rows.
  int index = 0;
  for (int row = 0; row < s.Height; ++row) {
    for (int col = 0; col < s.Width; ++col) {
      if (index == SaveSlot::kCapacity) return;
      visit(s.OriginRow + row, s.OriginCol + col, index++);
    }
  }
}

}  // namespace

void OpenSavedWindow(SaveSlotId slot, int left, int top, int right, int bottom) {
  VideoGrid& grid = ThePlatform().Video();
  SaveSlot& s = gPopups.Slots[slot];
  s.CursorRow = grid.CursorRow();
  s.CursorCol = grid.CursorCol();
  s.CursorStart = grid.CursorStart();
  s.CursorEnd = grid.CursorEnd();
  // Must be read before SetRegionCorners replaces it.
  s.SavedRegion = gTextScreen.CurrentRegion;
  s.OriginCol = left;
  s.OriginRow = top;
  s.Width = std::max(0, right - left);
  s.Height = std::max(0, bottom - top);
  SetRegionCorners(left + 1, top + 1, right, bottom);
  ForEachSavedCell(s, [&](int row, int col, int i) { s.Cells[i] = grid.Get(row, col); });
  grid.SetCursor(top, left);
  // ScrollUp takes inclusive corners, hence the - 1, and an empty rectangle would turn them inside
  // out. Scrolling by 0 lines blanks the whole rectangle.
  if (s.Width > 0 && s.Height > 0) {
    grid.ScrollUp(top, left, bottom - 1, right - 1, 0, gTextScreen.CurrentAttribute);
  }
}

void CloseSavedWindow(SaveSlotId slot) {
  VideoGrid& grid = ThePlatform().Video();
  // The slot is not emptied by closing. One that was never opened has no width, so no cells are
  // written.
  const SaveSlot& s = gPopups.Slots[slot];
  ForEachSavedCell(s, [&](int row, int col, int i) { grid.Put(row, col, s.Cells[i].ch, s.Cells[i].attr); });
  RestoreRegion(s.SavedRegion);
  grid.SetCursor(s.CursorRow, s.CursorCol);
}
