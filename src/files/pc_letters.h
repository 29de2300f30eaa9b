// Texts of the program's own tables are written (in po/*.po) as UTF-8 and
// held on screen and in files as PC character codes (code page 437). These
// helpers turn the one into the other; the text tables' generator uses them,
// so that a letter the PC cannot show fails the build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pc_letters {

struct Letter {
  char32_t unicode;
  uint8_t pc;
};

// The accented letters of Spanish and French that the PC character set holds.
inline constexpr Letter kLetters[] = {
    {U'Ç', 0x80}, {U'ü', 0x81}, {U'é', 0x82}, {U'â', 0x83}, {U'ä', 0x84}, {U'à', 0x85}, {U'ç', 0x87},
    {U'ê', 0x88}, {U'ë', 0x89}, {U'è', 0x8A}, {U'ï', 0x8B}, {U'î', 0x8C}, {U'É', 0x90}, {U'ô', 0x93},
    {U'ö', 0x94}, {U'û', 0x96}, {U'ù', 0x97}, {U'Ü', 0x9A}, {U'á', 0xA0}, {U'í', 0xA1}, {U'ó', 0xA2},
    {U'ú', 0xA3}, {U'ñ', 0xA4}, {U'Ñ', 0xA5}, {U'¿', 0xA8}, {U'¡', 0xAD},
};

// Whether the PC code is one of the letters above.
constexpr bool IsLetter(uint8_t pc) {
  for (const Letter& l : kLetters) {
    if (l.pc == pc) return true;
  }
  return false;
}

// Decodes one character at s[i]; advances i. Throws (a compile error in a
// constant expression) on a character the PC cannot show.
constexpr uint8_t NextPcCode(std::string_view s, size_t& i) {
  const auto b0 = static_cast<uint8_t>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  if ((b0 & 0xE0) != 0xC0 || i + 1 >= s.size()) throw std::invalid_argument("not a PC letter");
  const auto b1 = static_cast<uint8_t>(s[i + 1]);
  const char32_t cp = static_cast<char32_t>(((b0 & 0x1Fu) << 6) | (b1 & 0x3Fu));
  i += 2;
  for (const Letter& l : kLetters) {
    if (l.unicode == cp) return l.pc;
  }
  throw std::invalid_argument("not a PC letter");
}

// The number of PC characters the UTF-8 text makes.
constexpr size_t PcLength(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++n) NextPcCode(s, i);
  return n;
}

// Writes the text as PC codes into out (room for PcLength(s) characters);
// returns the count written.
constexpr size_t ToPc(std::string_view s, char* out) {
  size_t n = 0;
  for (size_t i = 0; i < s.size();) out[n++] = static_cast<char>(NextPcCode(s, i));
  return n;
}

}  // namespace pc_letters

// Readable source text (tools' sources, listings) and PC codes: printable
// ASCII and the letters above stand for themselves; "\xHH" names any PC code.
namespace pc_letters {

// The PC codes of a source text, or false with a message naming the first
// character that is neither printable ASCII, a letter above nor "\xHH".
bool SourceToPc(std::string_view source, std::string& pc, std::string& error);
// The source text of PC codes; SourceToPc gives the codes back.
std::string PcToSource(std::string_view pc);

// PC codes as UTF-8 for a terminal or a file read as UTF-8: printable ASCII
// and line ends ("\n", "\r") as they are, the letters above as theirs, and
// any other code (box lines, symbols, control codes) as "?".
std::string PcToUtf8(std::string_view pc);

}  // namespace pc_letters
