// Bytes and words as upper-case hexadecimal, as the tool shows radio
// addresses and memory everywhere.
#pragma once

#include <cstdint>
#include <string>

inline std::string HexDigits(unsigned v, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string s(static_cast<size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, v >>= 4) s[static_cast<size_t>(i)] = kDigits[v & 0xF];
  return s;
}
// Two digits of the low byte of v.
inline std::string Hex2(unsigned v) { return HexDigits(v & 0xFF, 2); }
// Four digits of the low word of v.
inline std::string Hex4(unsigned v) { return HexDigits(v & 0xFFFF, 4); }
