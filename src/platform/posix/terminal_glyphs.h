// The PC character set (code page 437) as the terminal shows it. Every code
// 0-255 has a printable glyph, so that no byte from a file or the radio ever
// reaches the terminal as a control byte.
#pragma once

#include <cstdint>

// The Unicode glyph of a PC character code: box drawing, shades, blocks and
// the symbols of the control codes 1-31 and 127; codes 0 and 255 show blank.
char32_t PcGlyph(uint8_t code);

// The PC character code whose glyph is the code point, for keyboard input;
// -1 when the PC character set has no such glyph. Only codes 128-254 are
// answered, so that typed symbols never turn into control codes.
int PcCodeFromGlyph(char32_t glyph);

// A printable ASCII stand-in for terminals that cannot show Unicode: line
// and box drawing as + - |, shades and blocks as #, other symbols as a
// close letter or '?'.
char PcGlyphAscii(uint8_t code);
