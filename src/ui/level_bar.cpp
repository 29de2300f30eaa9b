/*
 * Draws the whole scale once and afterwards repaints two cells per move, the marker's old place
 * and its new one. The old place is remembered in gLevelBar between calls, so the first call for a
 * bar must have first set.
 */
#include "ui/level_bar.h"

#include <cstdio>
#include <string>

#include "files/texts.h"
#include "screen/color_scheme.h"
#include "screen/text_screen.h"

LevelBarState gLevelBar;

void ResetLevelBarState() { gLevelBar = LevelBarState{}; }

namespace {

constexpr int kScalePositions = 31;
constexpr char kMarker = static_cast<char>(177);

// The scale character at index 1..31.
char ScaleChar(int index) {
  if (index == 1) return static_cast<char>(195);
  if (index == kScalePositions) return static_cast<char>(180);
  return index % 2 == 1 ? static_cast<char>(197) : static_cast<char>(196);
}

void WriteNumberAt(int x, int y, int width, int n) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%*d", width, n);
  MoveCursor(x, y);
  WriteText(digits);
}

}  // namespace

void DrawLevelBar(bool first, int x, int y, int min, int max, int value) {
  int& last = gLevelBar.LevelBarLastPosition;
  SetColorsHighlight();
  if (first) {
    last = 1;
    SetColorsNormal();
    WriteNumberAt(x - 1, y - 1, 2, min);
    WriteNumberAt(max < 10 ? x + 28 : x + 29, y - 1, 3, max);
    MoveCursor(x - 1, y + 1);
    WriteText(Say(TextId::bar_min));
    MoveCursor(x + 29, y + 1);
    WriteText(Say(TextId::bar_max));
    SetColorsHighlight();
    MoveCursor(x, y);
    std::string scale;
    for (int i = 1; i <= kScalePositions; ++i) scale.push_back(ScaleChar(i));
    WriteText(scale);
  }
  // The division drops the remainder: with max 255, a value of 128 gives 3840 / 255 = 15, the
  // middle of the scale. The test on max avoids a division by zero.
  int p = max >= 1 ? 30 * value / max : 0;
  // A value outside 0..max would put the marker over the labels.
  if (p < 0) p = 0;
  if (p > 30) p = 30;
  if (p != last || last == 1) {
    MoveCursor(x + last, y);
    // Positions count from 0 but ScaleChar from 1, hence last + 1. The old cell is restored before
    // the marker is drawn, so the marker survives when both are the same cell.
    WriteText(std::string(1, ScaleChar(last + 1)));
    SetColors(gColors.AccentColor, gColors.BackgroundColor);
    MoveCursor(x + p, y);
    WriteText(std::string(1, kMarker));
  }
  SetColorsNormal();
  last = p;
}

void DrawLevelBarAt(bool first, int min, int max, int value) { DrawLevelBar(first, 25, 6, min, max, value); }
