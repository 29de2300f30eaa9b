/*
 * Turns MHz values into field text and back. Reading first measures the number by its own grammar,
 * then lets from_chars convert it, so only text that is a number from end to end is accepted.
 */
#include "radioinfo/frequency_text.h"

#include <charconv>
#include <cmath>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the decimal number at the start of s (0 when there is none).
// Only what Pascal's own conversion takes: no "inf", no hexadecimal.
size_t NumberLength(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  }
  // At least one digit on either side of the point: "5." and ".5" pass, "+" and "." do not.
  if (digits == 0) return 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    const size_t expStart = j;
    while (j < s.size() && IsDigit(s[j])) ++j;
    // An exponent sign without digits voids the whole number, so "12e" gives 0, not 2.
    if (j == expStart) return 0;
    i = j;
  }
  return i;
}

}  // namespace

ValueText FormatFrequency(double mhz) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, mhz, std::chars_format::fixed, 5);
  const size_t length = static_cast<size_t>(end - buffer);
  // Tested before the text is built, so a long value gives an empty text, not a cut and misleading
  // number.
  if (error != std::errc() || length > ValueText::kCapacity) return ValueText();
  return ValueText(std::string_view(buffer, length));
}

bool ReadFrequency(std::string_view text, double& mhz) {
  mhz = 0.0;
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  const size_t length = NumberLength(text);
  // "136.0 MHZ" measures 5 of 9 characters and is refused.
  if (length == 0 || length != text.size()) return false;
  // from_chars takes no leading plus sign.
  if (text.front() == '+') text.remove_prefix(1);
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // An exponent can pass the grammar and still not fit a double, as in "1e999".
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return false;
  mhz = value;
  return true;
}
