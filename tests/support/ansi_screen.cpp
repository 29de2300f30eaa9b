/*
 * Turns a terminal's byte stream into a grid of cells. Feed is a state machine whose state
 * outlasts the call, so a sequence or a UTF-8 character may be split between calls. Glyphs go to
 * Put, which stamps them with the current pen; finished CSI sequences go to Control, which moves
 * the cursor, erases, or hands attributes to Sgr to change the pen. Sequences it does not
 * recognise are collected as text in unknown_.
 */
#include "ansi_screen.h"

#include <algorithm>
#include <cstdlib>

AnsiScreen::AnsiScreen(int rows, int cols, bool erasesInColour)
    : rows_(rows), cols_(cols), bce_(erasesInColour), cells_(static_cast<size_t>(rows * cols)) {}

// Only the pen's background carries over, and only with bce_; an erased cell never keeps bold,
// underline, blink or reverse.
AnsiScreen::Cell AnsiScreen::Blank() const {
  Cell c;
  if (bce_) c.background = pen_.background;
  return c;
}

// Covers the columns from from up to but not including to, cut to the screen's width; row is not
// checked, so callers pass a valid one. On 80 columns, 78 to 83 clears 78 and 79.
void AnsiScreen::Erase(int row, int from, int to) {
  for (int c = std::max(from, 0); c < std::min(to, cols_); ++c) cells_[static_cast<size_t>(row * cols_ + c)] = Blank();
}

void AnsiScreen::Put(char32_t c) {
  // The wrap is put off until the next glyph. On 80 columns the 80th glyph lands in column 79 and
  // the cursor stays there; the 81st goes to column 0 of the next row. Filling the bottom right
  // cell therefore does not count as scrolling.
  if (pendingWrap_) {
    pendingWrap_ = false;
    col_ = 0;
    if (++row_ == rows_) {
      // Scrolled: tests treat it as an error.
      unknown_.push_back("scrolled off the bottom");
      row_ = rows_ - 1;
    }
  }
  Cell cell = pen_;
  cell.glyph = c;
  cells_[static_cast<size_t>(row_ * cols_ + col_)] = cell;
  if (col_ + 1 < cols_) {
    ++col_;
  } else {
    pendingWrap_ = true;
  }
}

std::string AnsiScreen::Text() const {
  std::string out;
  for (int r = 0; r < rows_; ++r) {
    for (int c = 0; c < cols_; ++c) {
      const char32_t g = At(r, c).glyph;
      if (g < 0x80) {
        out.push_back(static_cast<char>(g));
      } else if (g < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (g >> 6)));
        out.push_back(static_cast<char>(0x80 | (g & 0x3F)));
      } else {
        // For example U+2500 becomes E2 94 80.
        out.push_back(static_cast<char>(0xE0 | (g >> 12)));
        out.push_back(static_cast<char>(0x80 | ((g >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (g & 0x3F)));
      }
    }
    out.push_back('\n');
  }
  return out;
}

void AnsiScreen::Feed(std::string_view bytes) {
  for (const char ch : bytes) {
    const auto b = static_cast<uint8_t>(ch);
    switch (state_) {
      case State::Escape:
        if (b == '[') {
          state_ = State::Csi;
          params_.clear();
        } else if (b == '(' || b == ')') {
          // The byte after ESC ( or ESC ) names a character set; it is swallowed so that it does
          // not show up as a glyph.
          state_ = State::Charset;
        } else {
          state_ = State::Text;
          if (b != '>' && b != '=') unknown_.push_back(std::string("ESC ") + static_cast<char>(b));
        }
        continue;
      case State::Charset:
        state_ = State::Text;
        continue;
      case State::Csi:
        if ((b >= '0' && b <= '9') || b == ';' || b == '?') {
          params_.push_back(static_cast<char>(b));
        } else {
          // Any byte that is not a digit, ';' or '?' ends the sequence and selects the action. A
          // leading '?' is stripped and passed on as the private flag.
          state_ = State::Text;
          const bool priv = !params_.empty() && params_[0] == '?';
          Control(static_cast<char>(b), priv ? params_.substr(1) : params_, priv);
        }
        continue;
      case State::Text:
        break;
    }
    if (utf8Need_ > 0) {
      // Each further byte adds six bits: E2 94 80 starts as 2, becomes 0x94, then 0x2500, and only
      // then is put.
      utf8_ = (utf8_ << 6) | (b & 0x3Fu);
      if (--utf8Need_ == 0) Put(utf8_);
      continue;
    }
    if (b == 0x1B) {
      state_ = State::Escape;
    } else if (b == '\r') {
      col_ = 0;
      pendingWrap_ = false;
    } else if (b == '\b') {
      // With a wrap pending, backspace only cancels the wrap and the cursor stays in the last
      // column.
      if (col_ > 0 && !pendingWrap_) --col_;
      pendingWrap_ = false;
    } else if (b == 0x07 || b == 0x0E || b == 0x0F || b == 0) {
      // bell, character set shifts, padding
    } else if (b < 0x20 || b == 0x7F) {
      unknown_.push_back("control " + std::to_string(b));
    } else if (b >= 0xF0) {
      utf8Need_ = 3;
      utf8_ = b & 0x07u;
    } else if (b >= 0xE0) {
      utf8Need_ = 2;
      utf8_ = b & 0x0Fu;
    } else if (b >= 0xC0) {
      utf8Need_ = 1;
      utf8_ = b & 0x1Fu;
    } else {
      Put(b);
    }
  }
}

void AnsiScreen::Control(char final, const std::string& params, bool privateMode) {
  std::vector<int> p;
  // Running to at == size() keeps empty parameters as -1: "" gives one, and "5;" gives 5 and -1.
  for (size_t at = 0; at <= params.size();) {
    const size_t semi = std::min(params.find(';', at), params.size());
    p.push_back(semi > at ? std::atoi(params.substr(at, semi - at).c_str()) : -1);
    at = semi + 1;
  }
  // Missing, empty and zero parameters all take the default, so "H" and "0;0H" both go to the top
  // left.
  const auto arg = [&p](size_t i, int dflt) { return i < p.size() && p[i] > 0 ? p[i] : dflt; };
  if (privateMode || final == 'h' || final == 'l') {
    if (privateMode && (final == 'h' || final == 'l')) {
      for (const int mode : p) {
        // Mode 25 is the cursor's visibility, the one mode that changes anything here.
        if (mode == 25) cursorVisible_ = final == 'h';
      }
    }
    return;  // screen switches, modes
  }
  pendingWrap_ = false;
  switch (final) {
    case 'H':
      // Parameters count from 1 and the cells from 0: "5;10H" goes to row 4, column 9. Values past
      // the edge stop at the last row or column.
      row_ = std::min(arg(0, 1), rows_) - 1;
      col_ = std::min(arg(1, 1), cols_) - 1;
      break;
    case 'G':
      col_ = std::min(arg(0, 1), cols_) - 1;
      break;
    case 'd':
      row_ = std::min(arg(0, 1), rows_) - 1;
      break;
    case 'A':
      row_ = std::max(row_ - arg(0, 1), 0);
      break;
    case 'B':
      row_ = std::min(row_ + arg(0, 1), rows_ - 1);
      break;
    case 'C':
      col_ = std::min(col_ + arg(0, 1), cols_ - 1);
      break;
    case 'D':
      col_ = std::max(col_ - arg(0, 1), 0);
      break;
    case 'X':
      Erase(row_, col_, col_ + arg(0, 1));
      break;
    case 'K':
      if (arg(0, 0) == 0) Erase(row_, col_, cols_);
      // The + 1 includes the cursor's own cell, since Erase stops before its end column.
      if (arg(0, 0) == 1) Erase(row_, 0, col_ + 1);
      if (arg(0, 0) == 2) Erase(row_, 0, cols_);
      break;
    case 'J':
      if (arg(0, 0) == 2) {
        for (int r = 0; r < rows_; ++r) Erase(r, 0, cols_);
      } else if (arg(0, 0) == 1) {
        for (int r = 0; r < row_; ++r) Erase(r, 0, cols_);
        Erase(row_, 0, col_ + 1);
      } else {
        Erase(row_, col_, cols_);
        for (int r = row_ + 1; r < rows_; ++r) Erase(r, 0, cols_);
      }
      break;
    case 'm':
      // Counts sequences, not parameters: "1;31m" adds one.
      ++sgrCount_;
      Sgr(p);
      break;
    case 'r':
    case 't':
      break;
    default:
      unknown_.push_back("CSI " + params + final);
      break;
  }
}

void AnsiScreen::Sgr(const std::vector<int>& p) {
  for (size_t i = 0; i < p.size(); ++i) {
    // An empty parameter means 0, so a bare "m" resets the pen. Parameters apply from left to
    // right, so "0;1" resets and then sets bold.
    const int n = p[i] < 0 ? 0 : p[i];
    if (n == 0) {
      pen_ = Cell{};
    } else if (n == 1) {
      pen_.bold = true;
    } else if (n == 4) {
      pen_.underline = true;
    } else if (n == 5) {
      pen_.blink = true;
    } else if (n == 7) {
      pen_.reverse = true;
    } else if (n == 10 || n == 11) {
      // character set choice of the Linux console
    } else if (n >= 30 && n <= 37) {
      pen_.foreground = n - 30;
    } else if (n == 39) {
      pen_.foreground = -1;
    } else if (n >= 40 && n <= 47) {
      pen_.background = n - 40;
    } else if (n == 49) {
      pen_.background = -1;
    } else if (n >= 90 && n <= 97) {
      // The bright colours follow the first eight: 94 becomes 12.
      pen_.foreground = n - 90 + 8;
    } else if (n >= 100 && n <= 107) {
      pen_.background = n - 100 + 8;
    } else if ((n == 38 || n == 48) && i + 2 < p.size() && p[i + 1] == 5) {
      (n == 38 ? pen_.foreground : pen_.background) = p[i + 2];
      // Skips the 5 and the colour number, which would otherwise be read as settings of their own,
      // the 5 as blink.
      i += 2;
    } else {
      unknown_.push_back("SGR " + std::to_string(n));
    }
  }
}
