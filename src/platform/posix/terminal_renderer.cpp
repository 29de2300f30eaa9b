#include "platform/posix/terminal_renderer.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <sys/ioctl.h>
#include <term.h>

#include <array>
#include <string>
#include <cstdlib>

#include "platform/posix/terminal_glyphs.h"
#include "platform/posix/terminal_mode.h"

namespace {

constexpr int kCells = VideoGrid::kRows * VideoGrid::kCols;

std::string Capability(const char* name) {
  const char* s = tigetstr(const_cast<char*>(name));
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
  return s;
}

// False when the terminal type is known but cannot place the cursor (a
// "dumb" terminal): the screens would be drawn on it blind. A type not known
// at all is left for newterm to refuse.
bool CanPlaceCursor(FILE* out) {
  int err = 0;
  if (setupterm(nullptr, fileno(out), &err) != OK) return true;
  const bool can = !Capability("cup").empty();
  del_curterm(cur_term);
  return can;
}

// Colour pair of a foreground and background, perBackground pairs to each
// background. Pair 0 is light grey on black (assume_default_colors), so
// that 8 x 8 pairs fit the 64 of an eight-colour terminal; black on black
// takes the 7 that light grey on black leaves free.
short PairFor(int foreground, int background, int perBackground) {
  const int pair = foreground + perBackground * background;
  if (pair == 0) return 7;
  if (pair == 7) return 0;
  return static_cast<short>(pair);
}

}  // namespace

struct TerminalRenderer::Impl {
  SCREEN* screen = nullptr;
  int outFd = -1;
  TerminalColours colours = TerminalColours::Monochrome;
  int perBackground = 0;  // colour pairs to each background colour
  bool unicode = true;
  std::array<Cell, kCells> shown{};
  bool shownValid = false;
  uint64_t shownGeneration = 0;
  int cursorRow = -1, cursorCol = -1;
  int cursorState = -1;  // -1 unknown, 0 hidden, 1 shown
  bool tooSmall = false;
  bool tooSmallShown = false;

  void ChooseColours() {
    colours = TerminalColours::Monochrome;
    perBackground = 0;
    if (!has_colors() || start_color() != OK) return;
    if (COLORS >= 16 && COLOR_PAIRS >= 16 * 8) {
      colours = TerminalColours::Sixteen;
      perBackground = 16;
    } else if (COLORS >= 8 && COLOR_PAIRS >= 8 * 8) {
      colours = TerminalColours::Eight;
      perBackground = 8;
    } else {
      return;
    }
    assume_default_colors(7, 0);
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < perBackground; ++fg) {
        const short pair = PairFor(fg, bg, perBackground);
        if (pair != 0) init_pair(pair, static_cast<short>(fg), static_cast<short>(bg));
      }
    }
  }

  void MeasureWindow() {
    int rows = 0, cols = 0;
    getmaxyx(stdscr, rows, cols);
    tooSmall = rows < VideoGrid::kRows || cols < VideoGrid::kCols;
  }

  void DrawCell(int row, int col, Cell cell) {
    const TerminalStyle st = StyleForAttribute(cell.attr, colours);
    attr_t a = A_NORMAL;
    if (st.bold) a |= A_BOLD;
    if (st.blink) a |= A_BLINK;
    if (st.reverse) a |= A_REVERSE;
    if (st.underline) a |= A_UNDERLINE;
    wchar_t text[2] = {L' ', L'\0'};
    if (!st.invisible) text[0] = unicode ? static_cast<wchar_t>(PcGlyph(cell.ch)) : static_cast<wchar_t>(PcGlyphAscii(cell.ch));
    cchar_t cc;
    const short pair = colours == TerminalColours::Monochrome ? 0 : PairFor(st.foreground, st.background, perBackground);
    setcchar(&cc, text, a, pair, nullptr);
    // The bottom-right cell cannot move the cursor on; curses still draws it.
    mvadd_wch(row, col, &cc);
  }

  void ShowTooSmall() {
    int rows = 0, cols = 0;
    getmaxyx(stdscr, rows, cols);
    attrset(A_NORMAL);
    erase();
    const std::string message[] = {"Please make this window at least 80 x 25.",
                                   "It is now " + std::to_string(cols) + " x " + std::to_string(rows) + ".",
                                   "F10 ends the program."};
    for (int i = 0; i < 3; ++i) {
      const int len = static_cast<int>(message[i].size());
      const int col = len < cols ? (cols - len) / 2 : 0;
      const int row = rows / 2 - 1 + i;
      if (row >= 0 && row < rows) mvaddnstr(row, col, message[i].c_str(), cols);
    }
    curs_set(0);
    cursorState = 0;
    refresh();
    tooSmallShown = true;
  }
};

TerminalRenderer::TerminalRenderer() : impl_(std::make_unique<Impl>()) {}

TerminalRenderer::~TerminalRenderer() { Stop(); }

bool TerminalRenderer::Start(FILE* in, FILE* out, bool unicode, std::string* error) {
  if (impl_->screen != nullptr) return true;
  const char* term = std::getenv("TERM");
  const std::string type = std::string("the terminal type \"") + (term != nullptr ? term : "") + "\"";
  if (!CanPlaceCursor(out)) {
    if (error != nullptr) *error = type + " cannot place the cursor; use another terminal";
    return false;
  }
  SCREEN* screen = newterm(nullptr, out, in);
  if (screen == nullptr) {
    if (error != nullptr) *error = type + " is not known to this system";
    return false;
  }
  impl_->screen = screen;
  impl_->outFd = fileno(out);
  set_term(screen);
  raw();
  noecho();
  nonl();
  typeahead(-1);  // never cut a drawing short because keys are waiting
  MakeInputRaw(fileno(in));
  def_prog_mode();
  impl_->unicode = unicode;
  impl_->ChooseColours();
  impl_->MeasureWindow();
  impl_->shownValid = false;
  impl_->tooSmallShown = false;
  impl_->cursorState = -1;
  return true;
}

void TerminalRenderer::Stop() {
  if (impl_->screen == nullptr) return;
  attrset(A_NORMAL);
  erase();
  refresh();
  curs_set(1);
  endwin();
  delscreen(impl_->screen);
  impl_->screen = nullptr;
}

bool TerminalRenderer::Started() const { return impl_->screen != nullptr; }

void TerminalRenderer::Present(const VideoGrid& grid) {
  Impl& m = *impl_;
  if (m.screen == nullptr) return;
  if (m.tooSmall) {
    if (!m.tooSmallShown) m.ShowTooSmall();
    return;
  }
  bool changed = false;
  if (!m.shownValid) {
    attrset(A_NORMAL);
    erase();
    clearok(curscr, TRUE);
    changed = true;
  }
  if (!m.shownValid || grid.Generation() != m.shownGeneration) {
    for (int r = 0; r < VideoGrid::kRows; ++r) {
      for (int c = 0; c < VideoGrid::kCols; ++c) {
        const Cell cell = grid.Get(r, c);
        Cell& was = m.shown[r * VideoGrid::kCols + c];
        if (m.shownValid && was == cell) continue;
        was = cell;
        m.DrawCell(r, c, cell);
        changed = true;
      }
    }
    m.shownGeneration = grid.Generation();
    m.shownValid = true;
  }
  const bool onScreen = grid.CursorRow() >= 0 && grid.CursorRow() < VideoGrid::kRows && grid.CursorCol() >= 0 &&
                        grid.CursorCol() < VideoGrid::kCols;
  const int wantCursor = grid.CursorVisible() && onScreen ? 1 : 0;
  if (wantCursor != m.cursorState) {
    curs_set(wantCursor);
    leaveok(stdscr, wantCursor == 0 ? TRUE : FALSE);
    m.cursorState = wantCursor;
    changed = true;
  }
  if (wantCursor == 1 && (grid.CursorRow() != m.cursorRow || grid.CursorCol() != m.cursorCol)) changed = true;
  if (wantCursor == 1) {
    move(grid.CursorRow(), grid.CursorCol());
    m.cursorRow = grid.CursorRow();
    m.cursorCol = grid.CursorCol();
  }
  if (changed) refresh();
}

void TerminalRenderer::Resize() {
  Impl& m = *impl_;
  if (m.screen == nullptr) return;
  winsize ws{};
  if (ioctl(m.outFd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) resizeterm(ws.ws_row, ws.ws_col);
  m.MeasureWindow();
  m.shownValid = false;
  m.tooSmallShown = false;
  m.cursorState = -1;
  m.cursorRow = m.cursorCol = -1;
}

bool TerminalRenderer::WindowLargeEnough() const { return impl_->screen != nullptr && !impl_->tooSmall; }

TerminalColours TerminalRenderer::Colours() const { return impl_->colours; }

void TerminalRenderer::Bell() {
  if (impl_->screen != nullptr) beep();
}

std::vector<KeyBinding> TerminalRenderer::KeyBindings() const {
  if (impl_->screen == nullptr) return FallbackKeyBindings();
  return KeyBindingsFromTerminfo([](const char* name) { return Capability(name); });
}

std::string TerminalRenderer::RestoreBytes() const {
  if (impl_->screen == nullptr) return {};
  return Capability("sgr0") + Capability("op") + Capability("cnorm") + Capability("rmcup") + "\r\n";
}
