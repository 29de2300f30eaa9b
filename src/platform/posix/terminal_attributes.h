// How a PC text attribute (bits 0-2 colour, 3 intensity, 4-6 background,
// 7 blink) looks on a terminal with 16 colours, with 8 colours, or with none.
#pragma once

#include <cstdint>

enum class TerminalColours { Sixteen, Eight, Monochrome };

struct TerminalStyle {
  int foreground = 7;  // ANSI colour numbers (0 black, 1 red, 4 blue ...; 8-15 bright)
  int background = 0;  // -1 in monochrome
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool underline = false;
  bool invisible = false;
  bool operator==(const TerminalStyle&) const = default;
};

// The ANSI colour number of PC colour 0..15 (the PC counts blue as 1 and red
// as 4, ANSI the other way round).
int AnsiColourOfPcColour(int pcColour);

// Sixteen: intensity is the bright colour. Eight: intensity is bold.
// Monochrome follows the monochrome adapter: black on light grey is reverse
// video, black on black stays invisible (as on a colour screen), blue on
// black is underlined, intensity is bold.
TerminalStyle StyleForAttribute(uint8_t attr, TerminalColours colours);
