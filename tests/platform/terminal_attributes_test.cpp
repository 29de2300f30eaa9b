/*
 * Checks the translation of PC text attributes into terminal styles for sixteen-colour,
 * eight-colour and monochrome terminals. The helpers Style and Mono build the expected styles, and
 * the tables compare them with what StyleForAttribute returns.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/posix/terminal_attributes.h"

namespace {

TerminalStyle Style(int fg, int bg, bool bold = false, bool blink = false) {
  TerminalStyle s;
  s.foreground = fg;
  s.background = bg;
  s.bold = bold;
  s.blink = blink;
  return s;
}

// Colours of -1 mean that none is set; a monochrome style differs only in its flags.
TerminalStyle Mono(bool bold, bool blink, bool reverse, bool underline, bool invisible) {
  TerminalStyle s = Style(-1, -1, bold, blink);
  s.reverse = reverse;
  s.underline = underline;
  s.invisible = invisible;
  return s;
}

}  // namespace

TEST(TerminalAttributes, PcColoursAreAPermutationOfTheAnsiOnes) {
  std::set<int> seen;
  for (int pc = 0; pc < 16; ++pc) seen.insert(AnsiColourOfPcColour(pc));
  // Sixteen distinct results from sixteen inputs mean that no two PC colours fall together.
  EXPECT_EQ(seen.size(), 16u);
  // The PC has blue in bit 0 and red in bit 2, ANSI the reverse, so these two bits swap while
  // green and intensity stay: 14 is 1110 and becomes 1011, which is 11.
  EXPECT_EQ(AnsiColourOfPcColour(1), 4);   // blue
  EXPECT_EQ(AnsiColourOfPcColour(4), 1);   // red
  EXPECT_EQ(AnsiColourOfPcColour(6), 3);   // brown
  EXPECT_EQ(AnsiColourOfPcColour(14), 11);  // yellow
  EXPECT_EQ(AnsiColourOfPcColour(12), 9);  // light red
}

TEST(TerminalAttributes, AttributesLookAsOnThePc) {
  // The low four bits are the foreground, bits 4 to 6 the background and bit 7 blinking: 0x9E
  // gives foreground 14, background 1 and blink. With eight colours the bright foreground 11 turns
  // into 3 with bold. In monochrome, 0x01 is underlined, 0x00 invisible and 0x70 reversed, while
  // 0x1E keeps only its intensity.
  const struct {
    uint8_t attr;
    TerminalColours colours;
    TerminalStyle want;
  } cases[] = {
      {0x1E, TerminalColours::Sixteen, Style(11, 4)},              // yellow on blue
      {0x1F, TerminalColours::Sixteen, Style(15, 4)},              // white on blue
      {0x1C, TerminalColours::Sixteen, Style(9, 4)},               // light red on blue
      {0x70, TerminalColours::Sixteen, Style(0, 7)},               // black on light grey
      {0x4F, TerminalColours::Sixteen, Style(15, 1)},              // white on red
      {0x9E, TerminalColours::Sixteen, Style(11, 4, false, true)},  // blinking
      {0xFF, TerminalColours::Sixteen, Style(15, 7, false, true)},
      {0x1E, TerminalColours::Eight, Style(3, 4, true)},
      {0x17, TerminalColours::Eight, Style(7, 4)},
      {0x9E, TerminalColours::Eight, Style(3, 4, true, true)},
      {0x07, TerminalColours::Monochrome, Mono(false, false, false, false, false)},
      {0x0F, TerminalColours::Monochrome, Mono(true, false, false, false, false)},
      {0x70, TerminalColours::Monochrome, Mono(false, false, true, false, false)},
      {0x78, TerminalColours::Monochrome, Mono(true, false, true, false, false)},
      {0x01, TerminalColours::Monochrome, Mono(false, false, false, true, false)},
      {0x00, TerminalColours::Monochrome, Mono(false, false, false, false, true)},
      {0x08, TerminalColours::Monochrome, Mono(true, false, false, false, false)},
      {0x87, TerminalColours::Monochrome, Mono(false, true, false, false, false)},
      {0x1E, TerminalColours::Monochrome, Mono(true, false, false, false, false)},
  };
  for (const auto& c : cases) {
    // The attribute is widened to int because a uint8_t would be printed as a character.
    EXPECT_EQ(StyleForAttribute(c.attr, c.colours), c.want) << "attribute 0x" << std::hex << int{c.attr} << " in mode "
                                                            << static_cast<int>(c.colours);
  }
}
