/*
 * Sweeps all 256 byte codes through the glyph table and checks each one's Unicode character, its
 * reverse lookup and its plain ASCII substitute. The properties that must hold for the whole table
 * are tested by loops, and a short list of fixed pairs pins down which glyph belongs to which
 * code. The reverse lookup is deliberately narrower than the forward one: it answers -1 for ASCII,
 * for the blank and for the glyphs of control codes.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <map>

#include "platform/posix/terminal_glyphs.h"

namespace {

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

}  // namespace

TEST(TerminalGlyphs, EveryCodeIsOnePrintableColumn) {
  // wcwidth measures by the current LC_CTYPE, so without a UTF-8 locale its answers for non-ASCII
  // glyphs would mean nothing.
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale to measure widths";
  for (int code = 0; code < 256; ++code) {
    const char32_t g = PcGlyph(static_cast<uint8_t>(code));
    EXPECT_FALSE(IsControl(g)) << "code " << code;
    EXPECT_FALSE(g >= 0xD800 && g <= 0xDFFF) << "code " << code;
    EXPECT_EQ(wcwidth(static_cast<wchar_t>(g)), 1) << "code " << code << " glyph U+" << std::hex << static_cast<int>(g);
  }
  // The locale belongs to the whole process, so it is put back for the tests that follow.
  std::setlocale(LC_CTYPE, "C");
}

TEST(TerminalGlyphs, OnlyTheBlanksShareAGlyph) {
  std::map<char32_t, int> seen;
  for (int code = 0; code < 256; ++code) {
    const char32_t g = PcGlyph(static_cast<uint8_t>(code));
    if (code == 0 || code == 32 || code == 255) {
      EXPECT_EQ(g, U' ') << "code " << code;
      continue;
    }
    // emplace keeps the first entry, so on a repeat it->second still names the earlier code of the
    // pair.
    const auto [it, fresh] = seen.emplace(g, code);
    EXPECT_TRUE(fresh) << "codes " << it->second << " and " << code << " share a glyph";
  }
}

TEST(TerminalGlyphs, KnownCodesShowTheirPcGlyph) {
  const struct {
    uint8_t code;
    char32_t glyph;
  } cases[] = {
      {0x01, U'\u263A'}, {0x07, U'\u2022'}, {0x0A, U'\u25D9'}, {0x0D, U'\u266A'}, {0x1B, U'\u2190'},
      {0x7F, U'\u2302'}, {0x81, U'\u00FC'}, {0x9E, U'\u20A7'}, {0xB0, U'\u2591'}, {0xB3, U'\u2502'},
      {0xC4, U'\u2500'}, {0xC9, U'\u2554'}, {0xCD, U'\u2550'}, {0xBB, U'\u2557'}, {0xC8, U'\u255A'},
      {0xBC, U'\u255D'}, {0xDB, U'\u2588'}, {0xE1, U'\u00DF'}, {0xE6, U'\u00B5'}, {0xF8, U'\u00B0'},
      {0xFE, U'\u25A0'}, {'A', U'A'},      {'~', U'~'},
  };
  for (const auto& c : cases) EXPECT_EQ(PcGlyph(c.code), c.glyph) << "code " << int{c.code};
}

TEST(TerminalGlyphs, TypedGlyphsGiveOnlyHighCodes) {
  // Code 255 is left out because it shows as a space, and a space must give -1.
  for (int code = 128; code < 255; ++code) EXPECT_EQ(PcCodeFromGlyph(PcGlyph(static_cast<uint8_t>(code))), code);
  EXPECT_EQ(PcCodeFromGlyph(U'\u2190'), -1);  // the glyph of Esc must not type an Esc
  EXPECT_EQ(PcCodeFromGlyph(U'\u263A'), -1);
  EXPECT_EQ(PcCodeFromGlyph(U'A'), -1);
  EXPECT_EQ(PcCodeFromGlyph(U' '), -1);
  EXPECT_EQ(PcCodeFromGlyph(U'\u4E00'), -1);
}

TEST(TerminalGlyphs, AsciiStandInsArePrintable) {
  for (int code = 0; code < 256; ++code) {
    const char c = PcGlyphAscii(static_cast<uint8_t>(code));
    EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "code " << code;
    if (code >= 0x20 && code < 0x7F) {
      EXPECT_EQ(c, static_cast<char>(code));
    }
  }
  for (int code : {0xB3, 0xBA}) EXPECT_EQ(PcGlyphAscii(static_cast<uint8_t>(code)), '|');
  for (int code : {0xC4, 0xCD}) EXPECT_EQ(PcGlyphAscii(static_cast<uint8_t>(code)), '-');
  for (int code : {0xC9, 0xBB, 0xC8, 0xBC, 0xDA, 0xBF, 0xC0, 0xD9, 0xC5, 0xCE}) EXPECT_EQ(PcGlyphAscii(static_cast<uint8_t>(code)), '+') << code;
  for (int code : {0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDF}) EXPECT_EQ(PcGlyphAscii(static_cast<uint8_t>(code)), '#') << code;
}
