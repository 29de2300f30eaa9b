/*
 * Writes text into a rectangular region of the platform's video grid, wrapping and scrolling
 * inside it. Callers give corners counted from 1 and gTextScreen keeps them from 0; the cursor
 * lives in the grid, so text goes on where the last call left it. Region and colours must be
 * chosen first, since writing and clearing read both from gTextScreen. One blanking can also wait
 * there until a call to RunRegionClearWhenDue finds its time come.
 */
#include "screen/text_screen.h"

#include <algorithm>

#include "platform/platform.h"
#include "screen/color_scheme.h"

TextScreenState gTextScreen;

void ResetTextScreenState() { gTextScreen = TextScreenState{}; }

namespace {

struct RegionPreset {
  RegionNumber number;
  int left, top, right, bottom;  // 1-based, inclusive
};

constexpr RegionPreset kRegionPresets[] = {
    {StatusRegion, 42, 4, 79, 5}, {PromptRegion, 42, 2, 79, 3}, {ModelLineRegion, 2, 3, 40, 4},
    {PathRegion, 2, 4, 40, 5},    {KeyBarRegion, 1, 23, 80, 25}, {WorkRegion, 2, 7, 79, 21},
    {WholeScreenRegion, 1, 1, 80, 25},
};

VideoGrid& Grid() { return ThePlatform().Video(); }

uint8_t Low(uint16_t v) { return static_cast<uint8_t>(v & 0xFF); }

void ScrollRegionUp(const Region& r, uint8_t attr) {
  Grid().ScrollUp(Low(r.Top), Low(r.Left), Low(r.Bottom), Low(r.Right), 1, attr);
}

// Writes one cell at the cursor and advances as the text output does: the
// comparison is only with the right and bottom edges, so a cursor outside the
// region just moves right.
void PutAndAdvance(uint8_t ch, uint8_t attr) {
  VideoGrid& grid = Grid();
  const Region& r = gTextScreen.CurrentRegion;
  auto row = static_cast<uint8_t>(grid.CursorRow());
  auto col = static_cast<uint8_t>(grid.CursorCol());
  grid.Put(row, col, ch, attr);
  if (col == Low(r.Right)) {
    col = Low(r.Left);
    if (row == Low(r.Bottom)) {
      // At the bottom right corner the text moves up and the row stays, so the next character
      // starts the new last row.
      ScrollRegionUp(r, attr);
    } else {
      ++row;
    }
  } else {
    ++col;
  }
  grid.SetCursor(row, col);
}

}  // namespace

// A number without a preset changes nothing. The corners are set before the move because
// MoveCursor counts from the current region: StatusRegion puts the cursor at grid row 3, column
// 41.
void SelectRegion(RegionNumber n) {
  const auto* preset = std::find_if(std::begin(kRegionPresets), std::end(kRegionPresets),
                                    [n](const RegionPreset& p) { return p.number == n; });
  if (preset == std::end(kRegionPresets)) return;
  SetRegionCorners(preset->left, preset->top, preset->right, preset->bottom);
  MoveCursor(1, 1);
}

// Only one blanking can wait: a second call replaces the first, which is then not done. The
// corners are copied, so the current region may change meanwhile.
void ClearRegionLater(RegionNumber n, uint8_t attribute, uint64_t dueMs) {
  const auto* preset = std::find_if(std::begin(kRegionPresets), std::end(kRegionPresets),
                                    [n](const RegionPreset& p) { return p.number == n; });
  if (preset == std::end(kRegionPresets)) return;
  TextScreenState& t = gTextScreen;
  t.ClearWaiting = true;
  t.WaitingClear = {static_cast<uint16_t>(preset->left - 1), static_cast<uint16_t>(preset->top - 1),
                    static_cast<uint16_t>(preset->right - 1), static_cast<uint16_t>(preset->bottom - 1)};
  t.WaitingClearAttribute = attribute;
  t.WaitingClearDueMs = dueMs;
}

void CancelRegionClear() { gTextScreen.ClearWaiting = false; }

// Returns the milliseconds still to wait, above 0, or -1 when nothing waits or the blanking was
// just done, so a caller can sleep on a positive result and ask again.
int64_t RunRegionClearWhenDue() {
  TextScreenState& t = gTextScreen;
  if (!t.ClearWaiting) return -1;
  const uint64_t now = ThePlatform().MonotonicMs();
  if (now < t.WaitingClearDueMs) return static_cast<int64_t>(t.WaitingClearDueMs - now);
  t.ClearWaiting = false;
  const Region& r = t.WaitingClear;
  Grid().ScrollUp(Low(r.Top), Low(r.Left), Low(r.Bottom), Low(r.Right), 0, t.WaitingClearAttribute);
  return -1;
}

void SetRegionCorners(int left, int top, int right, int bottom) {
  gTextScreen.CurrentRegion = {static_cast<uint16_t>(left - 1), static_cast<uint16_t>(top - 1),
                               static_cast<uint16_t>(right - 1), static_cast<uint16_t>(bottom - 1)};
}

void RestoreRegion(const Region& region) { gTextScreen.CurrentRegion = region; }

void RestoreAttribute(uint8_t attribute) { gTextScreen.CurrentAttribute = attribute; }

void RestoreAttributes(const TextScreenState& found) {
  gTextScreen.CurrentAttribute = found.CurrentAttribute;
  gTextScreen.ConsoleAttribute = found.ConsoleAttribute;
}

// Packs blink into bit 7, background into bits 4 to 6, intensity into bit 3 and colour into bits 0
// to 2. Foreground 30 on background 1 gives 128 + 16 + 8 + 6 = 158.
void SetColors(int foreground, int background) {
  const int fg = foreground & 31;
  const int colour = fg & 7;
  const int intensity = (fg >> 3) & 1;
  const int blink = (fg >> 4) & 1;
  const auto attr = static_cast<uint8_t>(blink * 128 + (background & 7) * 16 + intensity * 8 + colour);
  gTextScreen.CurrentAttribute = attr;
  gTextScreen.ConsoleAttribute = attr;
}

void SetColorsReverse() { SetColors(0, 7); }
void SetColorsNormal() { SetColors(gColors.NormalColor, gColors.BackgroundColor); }
void SetColorsHighlight() { SetColors(gColors.HighlightColor, gColors.BackgroundColor); }

void WriteText(std::string_view text) {
  for (char c : text.substr(0, 80)) PutAndAdvance(static_cast<uint8_t>(c), gTextScreen.CurrentAttribute);
}

// Text that exactly fills a row has already wrapped, and this moves down once more: 78 characters
// from the left edge of WorkRegion leave a blank row after them.
void WriteTextLine(std::string_view text) {
  WriteText(text);
  VideoGrid& grid = Grid();
  const Region& r = gTextScreen.CurrentRegion;
  auto row = static_cast<uint8_t>(grid.CursorRow());
  if (row == Low(r.Bottom)) {
    ScrollRegionUp(r, gTextScreen.CurrentAttribute);
  } else {
    ++row;
  }
  grid.SetCursor(row, Low(r.Left));
}

// Stops at a newline without moving to the next row, and has no 80-character limit as WriteText
// does.
void WriteZText(const char* text) {
  for (const char* p = text; *p != '\0' && *p != '\n'; ++p) {
    PutAndAdvance(static_cast<uint8_t>(*p), gTextScreen.CurrentAttribute);
  }
}

void WriteConsoleLine(std::string_view text) {
  for (char c : text.substr(0, 80)) PutAndAdvance(static_cast<uint8_t>(c), gTextScreen.ConsoleAttribute);
  VideoGrid& grid = Grid();
  // The next line starts at column 0 of the screen, not of the region, and the scroll moves the
  // whole screen.
  int row = grid.CursorRow() + 1;
  if (row >= VideoGrid::kRows) {
    row = VideoGrid::kRows - 1;
    grid.ScrollUp(0, 0, VideoGrid::kRows - 1, VideoGrid::kCols - 1, 1, gTextScreen.ConsoleAttribute);
  }
  grid.SetCursor(row, 0);
}

// Puts the cell directly, since PutAndAdvance would scroll the region at this corner.
void WriteCornerChar(char c) {
  const Region& r = gTextScreen.CurrentRegion;
  Grid().SetCursor(Low(r.Bottom), Low(r.Right));
  Grid().Put(Low(r.Bottom), Low(r.Right), static_cast<uint8_t>(c), gTextScreen.CurrentAttribute);
}

void ClearRegion() {
  const Region& r = gTextScreen.CurrentRegion;
  Grid().ScrollUp(Low(r.Top), Low(r.Left), Low(r.Bottom), Low(r.Right), 0, gTextScreen.CurrentAttribute);
  Grid().SetCursor(Low(r.Top), Low(r.Left));
}

void MoveCursor(int x, int y) {
  const Region& r = gTextScreen.CurrentRegion;
  const auto col = static_cast<uint8_t>(r.Left + x - 1);
  const auto row = static_cast<uint8_t>(r.Top + y - 1);
  Grid().SetCursor(row, col);
}

void ReadCursor(int& row, int& col) {
  row = static_cast<uint8_t>(Grid().CursorRow());
  col = static_cast<uint8_t>(Grid().CursorCol());
}

// Takes the background bits and drops blink: attribute 158 gives border 1.
void SetBorderColor() { Grid().SetBorder(static_cast<uint8_t>((gTextScreen.CurrentAttribute >> 4) & 7)); }

bool IsMonochrome() { return ThePlatform().IsMonochrome(); }

void SetCursorVisible(bool visible) {
  if (!visible) {
    Grid().SetCursorShape(32, 0);
  } else if (IsMonochrome()) {
    Grid().SetCursorShape(11, 12);
  } else {
    Grid().SetCursorShape(6, 7);
  }
}

uint8_t CurrentDrive() { return 2; }
