// The 80 x 25 text screen as (character, attribute) cells in the PC character
// set, with the cursor and the border colour: what the video BIOS offered.
#pragma once

#include <array>
#include <cstdint>

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

class VideoGrid {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;

  // Rows and columns are 0-based. Writes outside the grid are ignored and
  // reads outside it return a blank cell, as a BIOS call there would be harmless.
  void Put(int row, int col, uint8_t ch, uint8_t attr);
  Cell Get(int row, int col) const;
  // Scrolls the rectangle up by lines (0 blanks it all), filling with attr.
  void ScrollUp(int top, int left, int bottom, int right, int lines, uint8_t attr);

  void SetCursor(int row, int col) { cursorRow_ = row; cursorCol_ = col; }
  int CursorRow() const { return cursorRow_; }
  int CursorCol() const { return cursorCol_; }
  // Cursor shape as the BIOS sets it: start and end scan line; start bit 5
  // (value 32) hides the cursor.
  void SetCursorShape(uint8_t start, uint8_t end) { cursorStart_ = start; cursorEnd_ = end; }
  uint8_t CursorStart() const { return cursorStart_; }
  uint8_t CursorEnd() const { return cursorEnd_; }
  bool CursorVisible() const { return (cursorStart_ & 0x20) == 0; }
  void SetBorder(uint8_t colour) { border_ = colour; }
  uint8_t Border() const { return border_; }

  // Counts every change, so a renderer can tell whether there is anything new.
  uint64_t Generation() const { return generation_; }
  void Clear(uint8_t attr);

 private:
  std::array<Cell, kRows * kCols> cells_{};
  int cursorRow_ = 0, cursorCol_ = 0;
  uint8_t cursorStart_ = 6, cursorEnd_ = 7;
  uint8_t border_ = 0;
  uint64_t generation_ = 0;
};
