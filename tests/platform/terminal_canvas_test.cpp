// The canvas against a model of the terminal: whatever it sends, the terminal
// must end up showing the cells asked for, and it must not send an attribute
// or colour the terminal already has.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <random>

#include "ansi_screen.h"
#include "platform/posix/terminal_canvas.h"
#include "platform/posix/terminal_capabilities.h"
#include "platform/posix/terminal_glyphs.h"

namespace {

// No setaf means no way to set a foreground colour, hence monochrome whatever the colour count.
// Otherwise 8 colours give Eight, and 16 or more, such as 256, give Sixteen.
TerminalColours ColoursOf(const TerminalCapabilities& caps) {
  if (!caps.Has("setaf")) return TerminalColours::Monochrome;
  return caps.Number("colors") >= 16 ? TerminalColours::Sixteen : TerminalColours::Eight;
}

// The picture the terminal is expected to show, stored row by row in the form Paint takes. Tests
// change it with PC characters and attributes, pass its cells to the canvas and then compare the
// same cells with the model's screen.
class Sheet {
 public:
  Sheet(int rows, int cols, TerminalColours colours) : rows_(rows), cols_(cols), colours_(colours) {
    cells_.assign(static_cast<size_t>(rows * cols), Cell(' ', 0x07));
  }
  ShownCell Cell(uint8_t ch, uint8_t attr) const {
    const TerminalStyle st = StyleForAttribute(attr, colours_);
    // An invisible character is expected as a blank, since its glyph must not be seen.
    return ShownCell{st.invisible ? U' ' : PcGlyph(ch), st};
  }
  // There is no range check; callers must keep row and column inside the sheet.
  void Put(int row, int col, uint8_t ch, uint8_t attr) { cells_[static_cast<size_t>(row * cols_ + col)] = Cell(ch, attr); }
  void Fill(uint8_t attr) {
    for (auto& c : cells_) c = Cell(' ', attr);
  }
  const std::vector<ShownCell>& Cells() const { return cells_; }
  int Rows() const { return rows_; }
  int Cols() const { return cols_; }

 private:
  int rows_, cols_;
  TerminalColours colours_;
  std::vector<ShownCell> cells_;
};

// What the model shows in a cell, as far as the eye can tell.
::testing::AssertionResult Shows(const AnsiScreen& screen, const Sheet& sheet) {
  for (int r = 0; r < sheet.Rows(); ++r) {
    for (int c = 0; c < sheet.Cols(); ++c) {
      const ShownCell& want = sheet.Cells()[static_cast<size_t>(r * sheet.Cols() + c)];
      const AnsiScreen::Cell& got = screen.At(r, c);
      const TerminalStyle& s = want.style;
      // Glyph, background, reverse and underline can be seen in any cell, so these must match
      // without exception.
      bool same = got.glyph == want.glyph && got.background == s.background && got.reverse == s.reverse &&
                  got.underline == s.underline;
      // A blank shows only its background (and reverse or underline).
      if (want.glyph != U' ' || s.reverse || s.underline) {
        // Foreground, bold and blink are compared only where something is drawn with them. A plain
        // blank may keep any foreground, which leaves the canvas free not to send one.
        same = same && got.foreground == s.foreground && got.bold == s.bold && got.blink == s.blink;
      }
      if (!same) {
        return ::testing::AssertionFailure() << "cell " << r << "," << c << ": glyph " << static_cast<uint32_t>(got.glyph)
                                             << " fg " << got.foreground << " bg " << got.background << " bold "
                                             << got.bold << ", wanted " << static_cast<uint32_t>(want.glyph) << " fg "
                                             << s.foreground << " bg " << s.background << " bold " << s.bold;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Loads the capabilities of the terminal named by the parameter, and derives the colour mode from
// them, before each test. A name that cannot be loaded fails the test at once.
class TerminalCanvasTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    // Loading wants a file descriptor, and /dev/null serves so that the tests need no real
    // terminal.
    null_ = open("/dev/null", O_WRONLY);
    std::string error;
    caps_ = TerminalCapabilities::Load(GetParam(), null_, &error);
    ASSERT_NE(caps_, nullptr) << GetParam() << " " << error;
    colours_ = ColoursOf(*caps_);
  }
  void TearDown() override {
    // The capabilities were loaded with this descriptor, so they are released before it is closed.
    caps_.reset();
    if (null_ >= 0) close(null_);
  }
  // Tells whether erased cells take on the current background. The model must follow the same rule
  // as the capabilities the canvas works from, or the two would disagree about cleared areas.
  bool Bce() const { return caps_->Flag("bce"); }

  int null_ = -1;
  std::unique_ptr<TerminalCapabilities> caps_;
  TerminalColours colours_ = TerminalColours::Monochrome;
};

TEST_P(TerminalCanvasTest, TheTerminalShowsEverySheetOfARandomSession) {
  const struct {
    int rows, cols;
  } sizes[] = {{25, 80}, {30, 100}};
  // The program's own attributes: text on blue, reverse bars, blink, black,
  // blue on black (underline in monochrome), bright white on red.
  const uint8_t attrs[] = {0x1E, 0x1F, 0x1B, 0x1C, 0x70, 0x9F, 0x07, 0x00, 0x01, 0x4F, 0x0F, 0x17};
  for (const auto& size : sizes) {
    // Canvas, model and sheet live through all 60 steps, so each Paint builds on what earlier ones
    // left on the terminal, and a wrong idea of its state shows up in a later step.
    TerminalCanvas canvas(*caps_, colours_);
    canvas.Resize(size.rows, size.cols);
    AnsiScreen screen(size.rows, size.cols, Bce());
    Sheet sheet(size.rows, size.cols, colours_);
    sheet.Fill(0x1E);
    // A fixed seed lets a failing step be reached again by running the same build.
    std::mt19937 random(7);
    const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // The opening sequence is not fed on its own but goes to the model together with the first
    // Paint.
    std::string out = canvas.Enter();
    for (int step = 0; step < 60; ++step) {
      // sizeof serves as the element count only because each attribute is one byte.
      const uint8_t attr = attrs[pick(static_cast<int>(sizeof attrs))];
      const int row = pick(size.rows), col = pick(size.cols);
      switch (pick(4)) {
        case 0:  // a few cells anywhere
          for (int k = 0; k < 1 + pick(5); ++k) {
            // All 256 character codes are drawn, control codes included, so they must arrive as
            // glyphs and never as raw control bytes.
            sheet.Put(pick(size.rows), pick(size.cols), static_cast<uint8_t>(pick(256)), attrs[pick(static_cast<int>(sizeof attrs))]);
          }
          break;
        case 1:  // a text
          // The end is cut at the right edge, as Put would otherwise spill into the next row. One
          // character in three is forced to a blank, mixing cells with and without a visible
          // foreground.
          for (int c = col; c < std::min(size.cols, col + 1 + pick(40)); ++c) {
            sheet.Put(row, c, static_cast<uint8_t>(pick(3) == 0 ? ' ' : 'A' + pick(26)), attr);
          }
          break;
        case 2:  // a box cleared
          for (int r = row; r < std::min(size.rows, row + 1 + pick(10)); ++r) {
            for (int c = col; c < std::min(size.cols, col + 1 + pick(50)); ++c) sheet.Put(r, c, ' ', attr);
          }
          break;
        default:  // the corners
          // Writing the bottom right cell can make a terminal wrap and scroll, which would shift
          // the whole picture; the comparison below would show it.
          sheet.Put(size.rows - 1, size.cols - 1, static_cast<uint8_t>('a' + pick(26)), attr);
          sheet.Put(0, 0, static_cast<uint8_t>('a' + pick(26)), attr);
          break;
      }
      const bool cursor = pick(2) == 0;
      out += canvas.Paint(sheet.Cells(), cursor, row, col);
      screen.Feed(out);
      out.clear();
      // A sequence the model does not know would make the comparison meaningless, so this is
      // checked first.
      ASSERT_TRUE(screen.Unknown().empty()) << GetParam() << " step " << step << ": " << screen.Unknown().front();
      ASSERT_TRUE(Shows(screen, sheet)) << GetParam() << " " << size.cols << " x " << size.rows << " step " << step;
      // Cursor visibility is checked only for terminals that have the capability to show or hide
      // it; the position matters only while the cursor is shown.
      if (cursor && caps_->Has("cnorm")) {
        EXPECT_TRUE(screen.CursorVisible()) << step;
        EXPECT_EQ(screen.CursorRow(), row) << step;
        EXPECT_EQ(screen.CursorCol(), col) << step;
      }
      if (!cursor && caps_->Has("civis")) {
        EXPECT_FALSE(screen.CursorVisible()) << step;
      }
      // Nothing new: nothing sent.
      EXPECT_EQ(canvas.Paint(sheet.Cells(), cursor, row, col), "") << step;
    }
  }
}

TEST_P(TerminalCanvasTest, OneCellChangedSendsOnlyTheAttributesThatDiffer) {
  // Counts are per colour mode because the same change differs in style. From 0x1E to 0x1F the
  // foreground goes from 11 to 15 with sixteen colours, one setting, while in monochrome both are
  // simply bold, so none. From 0x1E to 0x16 sixteen colours again need one new foreground, but
  // with eight the colour stays 3 and only bold has to go, which takes three settings.
  const struct {
    const char* name;
    uint8_t ch, attr;
    int sixteen, eight, mono;  // attribute settings sent
  } cases[] = {
      {"the same attribute", 'X', 0x1E, 0, 0, 0},
      {"another foreground", 'X', 0x1F, 1, 1, 0},
      {"another background", 'X', 0x4E, 1, 1, 0},
      {"intensity off", 'X', 0x16, 1, 3, 1},
      {"blinking", 'X', 0x9E, 3, 3, 1},
      {"a blank in another foreground", ' ', 0x1C, 0, 0, 0},
  };
  for (const auto& c : cases) {
    TerminalCanvas canvas(*caps_, colours_);
    canvas.Resize(25, 80);
    AnsiScreen screen(25, 80, Bce());
    Sheet sheet(25, 80, colours_);
    sheet.Fill(0x1E);
    // Blanks show no foreground, so these letters are what bring the foreground of 0x1E into use.
    // Without them the "same attribute" case could not count on 0 settings.
    for (int col = 10; col < 30; ++col) sheet.Put(12, col, 'M', 0x1E);
    screen.Feed(canvas.Enter());
    screen.Feed(canvas.Paint(sheet.Cells(), false, 0, 0));
    // Taken after the full first paint, so that the difference below covers the single changed
    // cell only.
    const int before = screen.AttributeSettings();
    sheet.Put(5, 40, c.ch, c.attr);
    const std::string out = canvas.Paint(sheet.Cells(), false, 0, 0);
    // A blank shows only its background: nothing to send.
    if (c.ch == ' ') {
      // On this blue sheet a blank with 0x1C looks just like one with 0x1E, so not even a cursor
      // movement may be sent.
      EXPECT_EQ(out, "") << GetParam() << " " << c.name;
    }
    screen.Feed(out);
    ASSERT_TRUE(Shows(screen, sheet)) << GetParam() << " " << c.name;
    const int expected = colours_ == TerminalColours::Sixteen ? c.sixteen : colours_ == TerminalColours::Eight ? c.eight : c.mono;
    EXPECT_EQ(screen.AttributeSettings() - before, expected) << GetParam() << " " << c.name << ": sent " << ::testing::PrintToString(out);
    // And back: the cell's old attribute is the one the rest of the row has.
    sheet.Put(5, 40, ' ', 0x1E);
    // Restoring the blank has to remove the letter and its style from the screen; only the picture
    // is checked here, not the number of settings.
    screen.Feed(canvas.Paint(sheet.Cells(), false, 0, 0));
    EXPECT_TRUE(Shows(screen, sheet)) << GetParam() << " " << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalCanvasTest,
                         ::testing::Values("xterm", "xterm-256color", "screen", "tmux-256color", "linux", "vt100", "vt220"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                           // Test names may hold only letters, digits and underscores, so
                           // "xterm-256color" becomes "xterm_256color". The results must stay
                           // distinct when a terminal is added to the list.
                           std::string name = param.param;
                           for (char& ch : name) {
                             if (ch == '-') ch = '_';
                           }
                           return name;
                         });

}  // namespace
