/*
 * Converts between readable source text, PC codes and UTF-8. Both directions share the kLetters
 * table and the IsEscape test, so text that PcToSource writes is read by SourceToPc under the same
 * rules.
 */
#include "files/pc_letters.h"

namespace pc_letters {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsEscape(std::string_view s, size_t i) {
  // All four characters must be there: "\x4" at the end of a text is no escape and stays three
  // plain characters.
  return i + 3 < s.size() && s[i] == '\\' && s[i + 1] == 'x' && HexDigit(s[i + 2]) >= 0 && HexDigit(s[i + 3]) >= 0;
}

void AppendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
    return;
  }
  // Two bytes reach U+07FF, enough for the letters in kLetters: U+00E9 becomes C3 A9.
  out += static_cast<char>(0xC0 | (cp >> 6));
  out += static_cast<char>(0x80 | (cp & 0x3F));
}

}  // namespace

bool SourceToPc(std::string_view source, std::string& pc, std::string& error) {
  pc.clear();
  for (size_t i = 0; i < source.size();) {
    if (IsEscape(source, i)) {
      // "\x82" gives 8 * 16 + 2 = 130.
      pc += static_cast<char>(HexDigit(source[i + 2]) * 16 + HexDigit(source[i + 3]));
      i += 4;
      continue;
    }
    const auto b = static_cast<uint8_t>(source[i]);
    if (b < 0x80 && (b < 0x20 || b == 0x7F)) {
      error = "control character " + std::to_string(b) + " (write it as \\xHH)";
      return false;
    }
    // NextPcCode may move i past the character before it throws, so the message needs the start
    // kept here.
    const size_t at = i;
    try {
      pc += static_cast<char>(NextPcCode(source, i));
    } catch (const std::invalid_argument&) {
      // The lead byte tells the length, so the message quotes the whole character; substr stops at
      // the end of a text that breaks off early.
      const size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
      error = "character \"" + std::string(source.substr(at, length)) + "\" has no PC code (write it as \\xHH)";
      return false;
    }
  }
  return true;
}

std::string PcToSource(std::string_view pc) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < pc.size(); ++i) {
    const auto b = static_cast<uint8_t>(pc[i]);
    // A backslash that would read back as an escape is itself written as "\x5C"; any other
    // backslash stays as it is.
    const bool literalEscape = b == '\\' && IsEscape(pc, i);
    if (b >= 0x20 && b < 0x7F && !literalEscape) {
      out += static_cast<char>(b);
      continue;
    }
    bool named = false;
    for (const Letter& l : kLetters) {
      if (l.pc == b) {
        AppendUtf8(l.unicode, out);
        named = true;
        break;
      }
    }
    if (!named) {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

std::string PcToUtf8(std::string_view pc) {
  std::string out;
  for (const char c : pc) {
    const auto b = static_cast<uint8_t>(c);
    if ((b >= 0x20 && b < 0x7F) || c == '\n' || c == '\r') {
      out += c;
      continue;
    }
    const Letter* letter = nullptr;
    for (const Letter& l : kLetters) {
      if (l.pc == b) letter = &l;
    }
    if (letter) {
      AppendUtf8(letter->unicode, out);
    } else {
      out += '?';
    }
  }
  return out;
}

}  // namespace pc_letters
