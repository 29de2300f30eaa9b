/*
 * Turns a wanted sheet of cells into the bytes that bring the terminal to it, keeping a record of
 * what the bytes so far have done. Paint compares the sheet with shown_ and erases runs of blanks
 * or writes single cells, going through MoveTo and SetStyle, which add bytes only where the
 * recorded cursor or pen differs. Nothing is sent from here: the caller must deliver the bytes
 * complete and in order, or call Forget, or the record no longer matches the terminal. Resize
 * comes before the first Paint, which answers nothing for a sheet of another size.
 */
#include "platform/posix/terminal_canvas.h"

#include <algorithm>
#include <map>

namespace {

SgrAttributes AttributesOf(const TerminalStyle& style) {
  return {.underline = style.underline, .reverse = style.reverse, .blink = style.blink, .bold = style.bold};
}

// A control code never reaches the terminal, whatever a caller hands in.
void AppendGlyph(char32_t c, std::string& out) {
  // The replacement is one plain character, so the cell still takes one column and the cursor
  // count holds. Surrogates and values past 0x10FFFF have no valid UTF-8 form.
  if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) c = U'?';
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    // Three bytes carry 4, 6 and 6 bits: U+2588 becomes E2 96 88.
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string Repeated(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Single steps are worth trying only for a few cells.
constexpr int kMostSingleSteps = 4;

// A blank shows only its background (unless reversed or underlined).
bool Blank(const ShownCell& c) { return c.glyph == U' ' && !c.style.reverse && !c.style.underline; }

bool LooksSame(const ShownCell& a, const ShownCell& b) {
  if (Blank(a) && Blank(b)) return a.style.background == b.style.background && a.style.blink == b.style.blink;
  return a.glyph == b.glyph && a.style.foreground == b.style.foreground && a.style.background == b.style.background &&
         a.style.bold == b.style.bold && a.style.blink == b.style.blink && a.style.reverse == b.style.reverse &&
         a.style.underline == b.style.underline;
}

// What the terminal's own colours look like in a style.
TerminalStyle TerminalDefaultStyle() {
  TerminalStyle s;
  s.foreground = -1;
  s.background = -1;
  return s;
}

}  // namespace

// caps is kept by reference and must outlive the canvas; the flags are read once, here.
TerminalCanvas::TerminalCanvas(const TerminalCapabilities& caps, TerminalColours colours)
    : caps_(caps),
      colours_(colours),
      autoMargin_(caps.Flag("am")),
      eatsNewline_(caps.Flag("xenl")),
      movesInStandout_(caps.Flag("msgr")),
      erasesInColour_(caps.Flag("bce")) {}

void TerminalCanvas::Resize(int rows, int cols) {
  rows_ = std::max(rows, 0);
  cols_ = std::max(cols, 0);
  // The default cells only give shown_ its size; Forget marks them as not to be relied on.
  shown_.assign(static_cast<size_t>(rows_) * static_cast<size_t>(cols_), ShownCell{});
  Forget();
}

void TerminalCanvas::Forget() {
  shownValid_ = false;
  pen_ = Pen{};
  cursorRow_ = cursorCol_ = -1;
  cursorShown_ = -1;
}

std::string TerminalCanvas::Enter() {
  Forget();
  return caps_.Put("smcup");
}

std::string TerminalCanvas::Paint(const std::vector<ShownCell>& wanted, bool cursorVisible, int cursorRow, int cursorCol) {
  std::string out;
  if (wanted.size() != shown_.size()) return out;
  const bool showCursor = cursorVisible && cursorRow >= 0 && cursorRow < rows_ && cursorCol >= 0 && cursorCol < cols_;
  // Hidden before drawing, so that it does not run along with the writing.
  if (!showCursor && cursorShown_ != 0) {
    out += caps_.Put("civis");
    cursorShown_ = 0;
  }
  if (!shownValid_) Clear(wanted, out);
  for (int row = 0; row < rows_; ++row) {
    for (int col = 0; col < cols_; ++col) {
      const size_t i = static_cast<size_t>(row) * static_cast<size_t>(cols_) + static_cast<size_t>(col);
      if (LooksSame(shown_[i], wanted[i])) continue;
      // A single blank goes straight to Write, as no erase sequence is shorter than one space.
      if (const int run = BlankRun(wanted, i); run > 1) {
        // The move comes before the style because it may reset the pen, and AsPenWrites depends on
        // the pen. If the erase is then turned down, Write finds the cursor and pen already in
        // place.
        MoveTo(row, col, out);
        const ShownCell blank = AsPenWrites(wanted[i]);
        SetStyle(blank.style, out);
        const std::string erase = caps_.Put("ech", run);
        const size_t next = i + static_cast<size_t>(run);
        const bool nextChanges = col + run < cols_ && !LooksSame(shown_[next], wanted[next]);
        // Erasing leaves the cursor at the start of the run, so reaching a changed cell right
        // after it costs a move too. With 5 bytes for each, a run of 12 is erased (10 < 12) and a
        // run of 10 is written as spaces.
        const size_t cost = erase.size() + (nextChanges ? MoveBytes(row, col + run).size() : 0);
        if (!erase.empty() && cost < static_cast<size_t>(run)) {
          out += erase;
          std::fill_n(shown_.begin() + static_cast<std::ptrdiff_t>(i), run, blank);
          // The loop adds the last step itself.
          col += run - 1;
          continue;
        }
      }
      Write(row, col, wanted[i], out);
    }
  }
  if (showCursor) {
    MoveTo(cursorRow, cursorCol, out);
    if (cursorShown_ != 1) {
      out += caps_.Put("cnorm");
      cursorShown_ = 1;
    }
  }
  return out;
}

std::string TerminalCanvas::Leave() {
  std::string out;
  // The pen is reset before the clear, since a terminal that erases in the background colour would
  // otherwise fill the screen with the last one painted.
  ResetPen(out);
  out += caps_.Put("clear");
  cursorRow_ = cursorCol_ = 0;
  if (rows_ > 0) MoveTo(rows_ - 1, 0, out);
  out += caps_.Put("cnorm");
  out += caps_.Put("rmcup");
  Forget();
  return out;
}

void TerminalCanvas::ResetPen(std::string& out) {
  const std::string reset = caps_.Put("sgr0");
  out += reset.empty() ? caps_.PutSgr(SgrAttributes{}) : reset;
  pen_ = Pen{};
  pen_.known = true;
  // op restores the terminal's own colours, which the pen records as -1.
  if (colours_ != TerminalColours::Monochrome) out += caps_.Put("op");
  pen_.foreground = pen_.background = -1;
}

void TerminalCanvas::Clear(const std::vector<ShownCell>& wanted, std::string& out) {
  ResetPen(out);
  TerminalStyle fill = TerminalDefaultStyle();
  // A terminal that erases in the background colour starts from the
  // commonest background of the blanks, so that most blanks need not be sent.
  if (colours_ != TerminalColours::Monochrome && erasesInColour_) {
    std::map<int, int> counts;
    int best = 0;
    for (const ShownCell& c : wanted) {
      // Blinking blanks are not counted: the fill does not blink, so they would have to be sent
      // anyway.
      if (!Blank(c) || c.style.blink) continue;
      const int n = ++counts[c.style.background];
      if (n > best) {
        best = n;
        fill.background = c.style.background;
      }
    }
    // ResetPen left the foreground at -1, as fill has it, so only the background is set.
    if (best > 0) SetStyle(fill, out);
  }
  const std::string clear = caps_.Put("clear");
  if (clear.empty()) {
    // Nothing was erased, so each cell gets a glyph that no printable cell equals and will be
    // written.
    std::fill(shown_.begin(), shown_.end(), ShownCell{kUnknownGlyph, fill});
  } else {
    out += clear;
    std::fill(shown_.begin(), shown_.end(), ShownCell{U' ', fill});
    cursorRow_ = cursorCol_ = 0;
  }
  shownValid_ = true;
}

void TerminalCanvas::SetStyle(const TerminalStyle& style, std::string& out) {
  const SgrAttributes attributes = AttributesOf(style);
  const bool plain = attributes == SgrAttributes{};
  if (!pen_.known || pen_.attributes != attributes) {
    const std::string sgr = caps_.PutSgr(attributes);
    if (plain) {
      const std::string reset = caps_.Put("sgr0");
      out += reset.empty() ? sgr : reset;
    } else if (!sgr.empty()) {
      out += sgr;
    } else {
      // The single capabilities only switch attributes on, so everything is switched off first.
      out += caps_.Put("sgr0");
      if (style.underline) out += caps_.Put("smul");
      if (style.reverse) out += caps_.Put("rev");
      if (style.blink) out += caps_.Put("blink");
      if (style.bold) out += caps_.Put("bold");
    }
    // Setting attributes may take the colours with them.
    pen_ = Pen{true, attributes, kUnknownColour, kUnknownColour};
  }
  if (colours_ == TerminalColours::Monochrome) return;
  // After a change of attributes both colours are unknown here and are sent again, even if they
  // are the same as before.
  if (pen_.foreground != style.foreground) {
    out += caps_.Put("setaf", style.foreground);
    pen_.foreground = style.foreground;
  }
  if (pen_.background != style.background) {
    out += caps_.Put("setab", style.background);
    pen_.background = style.background;
  }
}

std::string TerminalCanvas::MoveBytes(int row, int col) const {
  // cup needs no known starting point, so it is the first candidate; another replaces it only when
  // strictly shorter.
  std::string best = caps_.Put("cup", row, col);
  const auto consider = [&best](std::string s) {
    if (!s.empty() && (best.empty() || s.size() < best.size())) best = std::move(s);
  };
  if (row == 0 && col == 0) consider(caps_.Put("home"));
  if (cursorRow_ >= 0 && cursorCol_ >= 0) {
    if (row == cursorRow_) {
      if (col == 0) consider(caps_.Put("cr"));
      consider(caps_.Put("hpa", col));
      const int n = col - cursorCol_;
      if (n > 0) consider(caps_.Put("cuf", n));
      if (n > 0 && n <= kMostSingleSteps) consider(Repeated(caps_.Put("cuf1"), n));
      if (n < 0) consider(caps_.Put("cub", -n));
      // Where cub1 is one byte, two steps back cost 2 bytes against 4 for ESC [ 2 D.
      if (n < 0 && -n <= kMostSingleSteps) consider(Repeated(caps_.Put("cub1"), -n));
    }
    if (col == cursorCol_) consider(caps_.Put("vpa", row));
  }
  return best;
}

bool TerminalCanvas::PenIs(const TerminalStyle& style) const {
  if (!pen_.known || pen_.attributes != AttributesOf(style)) return false;
  return colours_ == TerminalColours::Monochrome ||
         (pen_.foreground == style.foreground && pen_.background == style.background);
}

bool TerminalCanvas::RewriteGap(int row, int col, std::string& out) {
  if (row != cursorRow_ || cursorCol_ < 0 || col <= cursorCol_) return false;
  std::string gap;
  for (int c = cursorCol_; c < col; ++c) {
    const ShownCell& s = shown_[static_cast<size_t>(row) * static_cast<size_t>(cols_) + static_cast<size_t>(c)];
    // The gap can be rewritten only with the pen as it stands; one cell of unknown content or
    // another style rules it out. Blanks are compared as the pen would write them, so their own
    // foreground does not matter.
    if (s.glyph == kUnknownGlyph || !PenIs(AsPenWrites(s).style)) return false;
    AppendGlyph(s.glyph, gap);
  }
  // Two ASCII cells replace a 4-byte move; at equal length the move is used.
  if (gap.size() >= MoveBytes(row, col).size()) return false;
  out += gap;
  cursorCol_ = col;
  return true;
}

void TerminalCanvas::MoveTo(int row, int col, std::string& out) {
  if (row == cursorRow_ && col == cursorCol_) return;
  if (RewriteGap(row, col, out)) return;
  // Without msgr the terminal may not move properly with attributes on, so they go off first. The
  // colours may go with them and are marked unknown.
  if (!movesInStandout_ && (pen_.attributes != SgrAttributes{} || !pen_.known)) {
    out += caps_.Put("sgr0");
    pen_ = Pen{true, SgrAttributes{}, kUnknownColour, kUnknownColour};
  }
  out += MoveBytes(row, col);
  cursorRow_ = row;
  cursorCol_ = col;
}

int TerminalCanvas::BlankRun(const std::vector<ShownCell>& wanted, size_t i) const {
  if (!Blank(wanted[i]) || (colours_ != TerminalColours::Monochrome && !erasesInColour_)) return 0;
  const size_t rowEnd = (i / static_cast<size_t>(cols_) + 1) * static_cast<size_t>(cols_);
  size_t last = i;
  for (size_t j = i; j < rowEnd && LooksSame(wanted[j], wanted[i]); ++j) {
    if (!LooksSame(shown_[j], wanted[j])) last = j;
  }
  // The run ends at the last cell that must change, not the last blank. If columns 5 to 20 should
  // be blank and only 5 to 9 and 14 differ, it is 10 cells, 5 to 14.
  return static_cast<int>(last - i + 1);
}

ShownCell TerminalCanvas::AsPenWrites(const ShownCell& cell) const {
  if (!Blank(cell) || !pen_.known) return cell;
  ShownCell c = cell;
  // Blink stays the cell's own: some consoles show it as a bright background.
  c.style.bold = pen_.attributes.bold;
  c.style.invisible = false;
  // An unknown pen colour is not taken over, so SetStyle still gets a real colour number.
  if (pen_.foreground != kUnknownColour) c.style.foreground = pen_.foreground;
  return c;
}

void TerminalCanvas::Write(int row, int col, const ShownCell& wanted, std::string& out) {
  const bool corner = row == rows_ - 1 && col == cols_ - 1;
  // Without the wrap held back, the last cell would scroll the screen: it is
  // written with the wrap off, or left alone.
  const bool wrapOff = corner && autoMargin_ && !eatsNewline_;
  // shown_ is left as it was, so later paints find the cell different and pass over it again.
  if (wrapOff && (!caps_.Has("rmam") || !caps_.Has("smam"))) return;
  MoveTo(row, col, out);
  const ShownCell cell = AsPenWrites(wanted);
  SetStyle(cell.style, out);
  if (wrapOff) out += caps_.Put("rmam");
  AppendGlyph(cell.glyph, out);
  if (wrapOff) out += caps_.Put("smam");
  shown_[static_cast<size_t>(row) * static_cast<size_t>(cols_) + static_cast<size_t>(col)] = cell;
  if (col + 1 < cols_) {
    cursorCol_ = col + 1;
  } else {
    // Past the last column terminals differ on where the cursor stands, so the next move has to be
    // absolute.
    cursorRow_ = cursorCol_ = -1;
  }
}
