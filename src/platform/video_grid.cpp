#include "platform/video_grid.h"

void VideoGrid::Put(int row, int col, uint8_t ch, uint8_t attr) {
  if (row < 0 || row >= kRows || col < 0 || col >= kCols) return;
  Cell& c = cells_[row * kCols + col];
  if (c.ch == ch && c.attr == attr) return;
  c = {ch, attr};
  ++generation_;
}

Cell VideoGrid::Get(int row, int col) const {
  if (row < 0 || row >= kRows || col < 0 || col >= kCols) return {};
  return cells_[row * kCols + col];
}

void VideoGrid::ScrollUp(int top, int left, int bottom, int right, int lines, uint8_t attr) {
  if (top < 0) top = 0;
  if (left < 0) left = 0;
  if (bottom >= kRows) bottom = kRows - 1;
  if (right >= kCols) right = kCols - 1;
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1;
  if (lines <= 0 || lines >= height) lines = height;
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      const int from = r + lines;
      if (from <= bottom) {
        const Cell src = cells_[from * kCols + c];
        Put(r, c, src.ch, src.attr);
      } else {
        Put(r, c, ' ', attr);
      }
    }
  }
}

void VideoGrid::Clear(uint8_t attr) { ScrollUp(0, 0, kRows - 1, kCols - 1, 0, attr); }
