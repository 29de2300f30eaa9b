// What the terminal shows, cell by cell, with its pen (the attributes and
// colours it gives the next character written) and its cursor, and the
// fewest bytes that make it show another sheet of cells: only the cells that
// differ (a blank differs only in its background and blink), an attribute or
// a colour only where it differs from the pen, the cursor moved the shortest
// way the terminal offers, and the pen left as it is at the end, so that the
// next update starts from what the terminal has.
#pragma once

#include <string>
#include <vector>

#include "platform/posix/terminal_attributes.h"
#include "platform/posix/terminal_capabilities.h"

struct ShownCell {
  char32_t glyph = U' ';  // printable: a Unicode glyph or ASCII
  TerminalStyle style;
};

class TerminalCanvas {
 public:
  TerminalCanvas(const TerminalCapabilities& caps, TerminalColours colours);

  // The terminal's size. What it shows is forgotten: the next Paint clears
  // it first.
  void Resize(int rows, int cols);
  int Rows() const { return rows_; }
  int Cols() const { return cols_; }
  // Forgets what the terminal shows, its pen and cursor (something else drew on it).
  void Forget();

  // The bytes that take the terminal to its full-screen mode (the alternate
  // screen where it has one); what it shows is forgotten.
  std::string Enter();
  // The bytes that make the terminal show wanted (Rows() x Cols() cells, row
  // by row) and its cursor at (row, col), or no cursor.
  std::string Paint(const std::vector<ShownCell>& wanted, bool cursorVisible, int cursorRow, int cursorCol);
  // The bytes that leave the terminal as a shell expects it: cleared in its
  // own colours, the cursor shown on the last line.
  std::string Leave();

 private:
  struct Pen {
    bool known = false;
    SgrAttributes attributes;
    int foreground = kUnknownColour, background = kUnknownColour;
  };
  static constexpr int kUnknownColour = -2;
  static constexpr char32_t kUnknownGlyph = 0xFFFFFFFF;

  void Clear(const std::vector<ShownCell>& wanted, std::string& out);
  void SetStyle(const TerminalStyle& style, std::string& out);
  void ResetPen(std::string& out);
  std::string MoveBytes(int row, int col) const;
  void MoveTo(int row, int col, std::string& out);
  bool PenIs(const TerminalStyle& style) const;
  // Cells up to col on the cursor's row that the terminal already shows in
  // the pen's style are written again as they are when that is shorter than
  // moving over them: what the terminal shows does not change.
  bool RewriteGap(int row, int col, std::string& out);
  // Cells from i on in the same row that must change to the same blank as
  // i, where the terminal can erase them; 0 when it cannot.
  int BlankRun(const std::vector<ShownCell>& wanted, size_t i) const;
  // A blank as the pen would write it: its foreground and intensity do not
  // show, so the pen's serve and are not set.
  ShownCell AsPenWrites(const ShownCell& cell) const;
  void Write(int row, int col, const ShownCell& cell, std::string& out);

  const TerminalCapabilities& caps_;
  const TerminalColours colours_;
  const bool autoMargin_, eatsNewline_, movesInStandout_, erasesInColour_;
  int rows_ = 0, cols_ = 0;
  std::vector<ShownCell> shown_;
  bool shownValid_ = false;
  Pen pen_;
  int cursorRow_ = -1, cursorCol_ = -1;  // -1: not known
  int cursorShown_ = -1;                 // -1 not known, 0 hidden, 1 shown
};
