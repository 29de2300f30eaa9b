/*
 * Splits a PC attribute byte into colours, intensity and blink and expresses them as the chosen
 * colour mode allows.
 */
#include "platform/posix/terminal_attributes.h"

int AnsiColourOfPcColour(int pcColour) {
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  // The table maps the low three bits and intensity is added back: 9 gives 4 + 8 = 12.
  return kAnsi[pcColour & 7] + (pcColour & 8);
}

TerminalStyle StyleForAttribute(uint8_t attr, TerminalColours colours) {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  TerminalStyle s;
  s.blink = (attr & 0x80) != 0;
  switch (colours) {
    case TerminalColours::Sixteen:
      s.foreground = AnsiColourOfPcColour(fg);
      s.background = AnsiColourOfPcColour(bg);
      break;
    case TerminalColours::Eight:
      s.foreground = AnsiColourOfPcColour(fg & 7);
      s.background = AnsiColourOfPcColour(bg);
      s.bold = (fg & 8) != 0;
      break;
    case TerminalColours::Monochrome:
      s.foreground = -1;
      s.background = -1;
      s.bold = (fg & 8) != 0;
      if ((fg & 7) == 0 && bg == 7) {
        s.reverse = true;
      } else if (fg == 0 && bg == 0) {
        // This test includes the intensity bit: 0x00 is invisible, while 0x08 is merely bold.
        s.invisible = true;
      } else if ((fg & 7) == 1 && bg == 0) {
        s.underline = true;
      }
      break;
  }
  return s;
}
