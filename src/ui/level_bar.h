// The horizontal level bar of the alignment screens: a 31-character scale
// with the range's MIN and MAX labels and a marker that follows the value.
// Only one level bar is on the screen at a time.
#pragma once

struct LevelBarState {
  // The scale position (0..30) of the marker drawn last; 1 also forces the
  // next call to draw the marker.
  int LevelBarLastPosition = 1;
};
extern LevelBarState gLevelBar;
void ResetLevelBarState();

// The scale starts at column x of row y of the work area. With first, draws
// the labels and the whole scale; then moves the marker to the position of
// value on the scale (30 x value / max, kept within the scale), putting back
// the scale character under its old place. max must be at least 1.
void DrawLevelBar(bool first, int x, int y, int min, int max, int value);
// The alignment screens' bar, at column 25 of row 6.
void DrawLevelBarAt(bool first, int min, int max, int value);
