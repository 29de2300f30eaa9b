#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string>

// Text kept in a fixed array of a state shared with another process: never
// a pointer, always ended by a zero inside the array.

// False, with the array left empty, when the text does not fit.
template <size_t N>
bool CopyText(const std::string& from, std::array<char, N>& to) {
  to.fill(0);
  if (from.size() >= N) return false;
  std::memcpy(to.data(), from.data(), from.size());
  return true;
}

template <size_t N>
std::string TextOf(const std::array<char, N>& from) {
  return std::string(from.data(), strnlen(from.data(), N));
}
