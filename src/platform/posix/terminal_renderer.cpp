/*
 * Draws a VideoGrid on a terminal by filling an array of wanted cells and sending the bytes that
 * TerminalCanvas::Paint returns for it. Start loads the terminal's description, makes input raw
 * and measures the window; a non-null caps marks the renderer as started, and without it Present,
 * Resize and Bell do nothing. Present shows the grid or, in too small a window, the request for a
 * larger one. Resize measures again and clears the flags for what is shown, so that the next
 * Present builds the cells anew.
 */
#include "platform/posix/terminal_renderer.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>

#include "base/terminal_text.h"
#include "platform/posix/terminal_canvas.h"
#include "platform/posix/terminal_capabilities.h"
#include "platform/posix/terminal_glyphs.h"
#include "platform/posix/terminal_mode.h"

namespace {

// What lies outside the grid, and the request for a larger window.
constexpr uint8_t kPlainAttribute = 0x07;

// Sixteen colours need the bright ones and room for every pair of them,
// eight the plain ones; both set each colour by its ANSI number.
TerminalColours ColoursOf(const TerminalCapabilities& caps) {
  if (!caps.Has("setaf") || !caps.Has("setab")) return TerminalColours::Monochrome;
  const int colours = caps.Number("colors"), pairs = caps.Number("pairs");
  // Sixteen foregrounds on eight backgrounds take 128 pairs. A terminal with 16 colours but only
  // 64 pairs fails this test and gets Eight from the next one.
  if (colours >= 16 && pairs >= 16 * 8) return TerminalColours::Sixteen;
  if (colours >= 8 && pairs >= 8 * 8) return TerminalColours::Eight;
  return TerminalColours::Monochrome;
}

// How long a terminal that takes no more output is waited for.
constexpr int kOutputWaitMs = 1000;

// False when not all went out: the terminal is gone or stuck.
bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      // The wait applies to each stall, not to the whole output, so a slow terminal that keeps
      // taking bytes is never given up.
      if (poll(&p, 1, kOutputWaitMs) <= 0) return false;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

struct TerminalRenderer::Impl {
  std::unique_ptr<TerminalCapabilities> caps;
  std::unique_ptr<TerminalCanvas> canvas;
  int inFd = -1, outFd = -1;
  // The input settings as Start found them, for Stop to put back; separate from the copy that
  // SaveTerminalMode keeps.
  termios found{};
  bool foundValid = false;
  TerminalColours colours = TerminalColours::Monochrome;
  bool unicode = true;
  // The grid generation that wanted was built from; it counts only while shownValid is true.
  uint64_t shownGeneration = 0;
  bool shownValid = false;
  bool tooSmall = false;
  bool tooSmallShown = false;
  std::function<std::array<std::string, 3>(int, int)> tooSmallWords;
  std::vector<ShownCell> wanted;

  ShownCell Shown(uint8_t ch, uint8_t attr) const {
    const TerminalStyle st = StyleForAttribute(attr, colours);
    char32_t glyph = U' ';
    if (!st.invisible) glyph = unicode ? PcGlyph(ch) : static_cast<char32_t>(PcGlyphAscii(ch));
    return ShownCell{glyph, st};
  }

  void MeasureWindow() {
    int rows = 0, cols = 0;
    winsize ws{};
    // Some terminals, such as serial lines, report a size of 0 x 0; the terminfo size then has to
    // do.
    if (ioctl(outFd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
      rows = ws.ws_row;
      cols = ws.ws_col;
    } else {
      rows = caps->Number("lines");
      cols = caps->Number("cols");
    }
    canvas->Resize(rows, cols);
    // Uses the canvas's own size, because the wanted array is laid out by it as well.
    tooSmall = canvas->Rows() < VideoGrid::kRows || canvas->Cols() < VideoGrid::kCols;
    shownValid = false;
    tooSmallShown = false;
  }

  void ShowTooSmall() {
    const int rows = canvas->Rows(), cols = canvas->Cols();
    const ShownCell blank = Shown(' ', kPlainAttribute);
    wanted.assign(static_cast<size_t>(rows) * static_cast<size_t>(cols), blank);
    const std::array<std::string, 3> message =
        tooSmallWords ? tooSmallWords(cols, rows)
                      : std::array<std::string, 3>{"Please make this window at least 80 x 25.",
                                                   "It is now " + std::to_string(cols) + " x " + std::to_string(rows) + ".",
                                                   "F10 ends the program."};
    for (int i = 0; i < 3; ++i) {
      const int len = static_cast<int>(message[static_cast<size_t>(i)].size());
      // A 21-character line in 60 columns starts at column 19. A line wider than the window starts
      // at 0 and is cut at the right edge.
      const int col = len < cols ? (cols - len) / 2 : 0;
      // With 20 rows the lines take rows 9 to 11; with a single row they would take -1, 0 and 1,
      // so only the second is drawn.
      const int row = rows / 2 - 1 + i;
      if (row < 0 || row >= rows) continue;
      for (int k = 0; k < len && col + k < cols; ++k) {
        // Each byte is taken as one PC character code, so the words have to come in that character
        // set and not in UTF-8.
        wanted[static_cast<size_t>(row * cols + col + k)] = Shown(static_cast<uint8_t>(message[static_cast<size_t>(i)][static_cast<size_t>(k)]), kPlainAttribute);
      }
    }
    // Stays false when the sending failed, so that the next Present tries again.
    tooSmallShown = Send(canvas->Paint(wanted, false, 0, 0));
  }

  void ShowGrid(const VideoGrid& grid) {
    const int rows = canvas->Rows(), cols = canvas->Cols();
    if (!shownValid || grid.Generation() != shownGeneration) {
      wanted.assign(static_cast<size_t>(rows) * static_cast<size_t>(cols), Shown(' ', kPlainAttribute));
      for (int r = 0; r < VideoGrid::kRows; ++r) {
        for (int c = 0; c < VideoGrid::kCols; ++c) {
          const Cell cell = grid.Get(r, c);
          // The row length is the window's width, not the grid's: in 100 columns, row 2, column 5
          // is cell 205. This stays inside the array only because Present does not come here while
          // tooSmall is set.
          wanted[static_cast<size_t>(r * cols + c)] = Shown(cell.ch, cell.attr);
        }
      }
      shownGeneration = grid.Generation();
      shownValid = true;
    }
    // Runs even when the generation is unchanged: the cursor is passed along, and after a failed
    // Send the cells in wanted are still right and only need painting again.
    Send(canvas->Paint(wanted, grid.CursorVisible(), grid.CursorRow(), grid.CursorCol()));
  }

  // What did not reach the terminal is drawn whole the next time.
  bool Send(const std::string& bytes) {
    if (WriteAll(outFd, bytes)) return true;
    canvas->Forget();
    return false;
  }
};

TerminalRenderer::TerminalRenderer() : impl_(std::make_unique<Impl>()) {}

TerminalRenderer::~TerminalRenderer() { Stop(); }

bool TerminalRenderer::Start(FILE* in, FILE* out, bool unicode, std::string* error) {
  Impl& m = *impl_;
  if (m.caps != nullptr) return true;
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') {
    if (error != nullptr) *error = "TERM is not set; set it to the terminal's type (xterm, linux, vt100 ...)";
    return false;
  }
  const std::string type = std::string("the terminal type \"") + TerminalText(term) + "\" ";
  std::string why;
  // Held in a local until the cursor test has passed, so that a failed Start leaves the renderer
  // not started.
  std::unique_ptr<TerminalCapabilities> caps = TerminalCapabilities::Load(nullptr, fileno(out), &why);
  if (caps == nullptr) {
    if (error != nullptr) *error = type + why;
    return false;
  }
  // A "dumb" terminal would have the screens drawn on it blind.
  if (!caps->Has("cup")) {
    if (error != nullptr) *error = type + "cannot place the cursor; use another terminal";
    return false;
  }
  m.caps = std::move(caps);
  m.inFd = fileno(in);
  m.outFd = fileno(out);
  // Has to be read before MakeInputRaw, or Stop would put raw settings back.
  m.foundValid = tcgetattr(m.inFd, &m.found) == 0;
  MakeInputRaw(m.inFd);
  m.unicode = unicode;
  m.colours = ColoursOf(*m.caps);
  m.canvas = std::make_unique<TerminalCanvas>(*m.caps, m.colours);
  // From here on bytes go straight to the descriptor; text still in the stdio buffer would
  // otherwise turn up in the middle of the drawn screen.
  std::fflush(out);
  WriteAll(m.outFd, m.canvas->Enter());
  m.MeasureWindow();
  return true;
}

void TerminalRenderer::Stop() {
  Impl& m = *impl_;
  if (m.caps == nullptr) return;
  WriteAll(m.outFd, m.canvas->Leave());
  // TCSADRAIN lets the closing bytes go out before the settings change.
  if (m.foundValid) tcsetattr(m.inFd, TCSADRAIN, &m.found);
  // The canvas was built from *caps, so it goes first.
  m.canvas.reset();
  m.caps.reset();
}

bool TerminalRenderer::Started() const { return impl_->caps != nullptr; }

void TerminalRenderer::Present(const VideoGrid& grid) {
  Impl& m = *impl_;
  if (m.caps == nullptr) return;
  if (m.tooSmall) {
    if (!m.tooSmallShown) m.ShowTooSmall();
    return;
  }
  m.ShowGrid(grid);
}

void TerminalRenderer::Resize() {
  Impl& m = *impl_;
  if (m.caps != nullptr) m.MeasureWindow();
}

bool TerminalRenderer::WindowLargeEnough() const { return impl_->caps != nullptr && !impl_->tooSmall; }

void TerminalRenderer::SetTooSmallWords(std::function<std::array<std::string, 3>(int cols, int rows)> words) {
  impl_->tooSmallWords = std::move(words);
  // Makes the next Present draw the request again in the new words.
  impl_->tooSmallShown = false;
}

TerminalColours TerminalRenderer::Colours() const { return impl_->colours; }

void TerminalRenderer::Bell() {
  const Impl& m = *impl_;
  if (m.caps == nullptr) return;
  const std::string bell = m.caps->Put("bel");
  // A terminal without a bell string gets its visible flash instead.
  WriteAll(m.outFd, bell.empty() ? m.caps->Put("flash") : bell);
}

std::vector<KeyBinding> TerminalRenderer::KeyBindings() const {
  if (impl_->caps == nullptr) return FallbackKeyBindings();
  const TerminalCapabilities& caps = *impl_->caps;
  return KeyBindingsFromTerminfo([&caps](const char* name) { return caps.Raw(name); });
}

std::string TerminalRenderer::RestoreBytes() const {
  const Impl& m = *impl_;
  if (m.caps == nullptr) return {};
  // Empty until Start has succeeded, so it has to be asked for after that. Any padding marks in
  // these raw strings are taken out by SetTerminalRestoreBytes.
  return m.caps->Raw("sgr0") + m.caps->Raw("op") + m.caps->Raw("cnorm") + m.caps->Raw("rmcup") + "\r\n";
}
