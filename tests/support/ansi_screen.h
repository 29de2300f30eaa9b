// A small model of an ANSI terminal (the xterm, screen, tmux, Linux console
// and VT100 family) for tests and benchmarks: it takes the bytes a program
// sends and keeps the cells it would show, its current attributes and the
// cursor. It knows the sequences those terminals' descriptions use to move,
// erase, set attributes and colours and switch screens, and fails loudly
// (Unknown()) on any other, so that a test sees what it could not follow.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class AnsiScreen {
 public:
  struct Cell {
    char32_t glyph = U' ';
    int foreground = -1, background = -1;  // -1: the terminal's own
    bool bold = false, underline = false, blink = false, reverse = false;
    bool operator==(const Cell&) const = default;
  };

  // erasesInColour: erased cells take the current background (bce).
  AnsiScreen(int rows, int cols, bool erasesInColour);

  void Feed(std::string_view bytes);

  const Cell& At(int row, int col) const { return cells_[static_cast<size_t>(row * cols_ + col)]; }
  int Rows() const { return rows_; }
  int Cols() const { return cols_; }
  // The glyphs of every row, as UTF-8, one line each.
  std::string Text() const;
  int CursorRow() const { return row_; }
  int CursorCol() const { return col_; }
  bool CursorVisible() const { return cursorVisible_; }
  // The sequences it did not know, as text.
  const std::vector<std::string>& Unknown() const { return unknown_; }
  // How many attribute or colour settings (SGR) it has seen.
  int AttributeSettings() const { return sgrCount_; }

 private:
  void Put(char32_t c);
  void Control(char final, const std::string& params, bool privateMode);
  void Sgr(const std::vector<int>& p);
  void Erase(int row, int from, int to);
  Cell Blank() const;

  int rows_, cols_;
  bool bce_;
  std::vector<Cell> cells_;
  Cell pen_;
  int row_ = 0, col_ = 0;
  bool pendingWrap_ = false;
  bool cursorVisible_ = true;
  int sgrCount_ = 0;
  std::vector<std::string> unknown_;
  // Parser state.
  enum class State { Text, Escape, Csi, Charset } state_ = State::Text;
  std::string params_;
  char32_t utf8_ = 0;
  int utf8Need_ = 0;
};
