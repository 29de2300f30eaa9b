// A text of fixed capacity: a length and at most N characters, as the files
// store them (a length byte, then N character positions). Assigning a longer
// text cuts it to N. BlankText, the "not set" value, is the one-character text
// whose character is 0: it shows as one blank cell and is unequal to "".
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

template <size_t N>
class Text {
  static_assert(N >= 1 && N <= 255, "a text holds 1 to 255 characters");

 public:
  static constexpr size_t kCapacity = N;

  constexpr Text() = default;
  constexpr Text(std::string_view s) { Assign(s); }  // NOLINT: texts convert freely
  constexpr Text(const char* s) : Text(std::string_view(s)) {}  // NOLINT
  Text(const std::string& s) : Text(std::string_view(s)) {}  // NOLINT
  template <size_t M>
  constexpr Text(const Text<M>& other) { Assign(other.view()); }  // NOLINT

  static constexpr Text Blank() {
    Text t;
    t.len_ = 1;
    t.chars_[0] = '\0';
    return t;
  }

  constexpr void Assign(std::string_view s) {
    len_ = static_cast<uint8_t>(std::min(s.size(), N));
    for (size_t i = 0; i < len_; ++i) chars_[i] = s[i];
  }
  constexpr void Append(std::string_view s) {
    const size_t room = N - len_;
    const size_t n = std::min(room, s.size());
    for (size_t i = 0; i < n; ++i) chars_[len_ + i] = s[i];
    len_ = static_cast<uint8_t>(len_ + n);
  }
  constexpr void Append(char c) { Append(std::string_view(&c, 1)); }
  // Cuts the text to at most n characters.
  constexpr void Truncate(size_t n) { if (n < len_) len_ = static_cast<uint8_t>(n); }

  constexpr size_t size() const { return len_; }
  constexpr bool empty() const { return len_ == 0; }
  constexpr bool IsBlank() const { return len_ == 1 && chars_[0] == '\0'; }
  constexpr char operator[](size_t i) const { return chars_[i]; }
  constexpr char& operator[](size_t i) { return chars_[i]; }
  constexpr std::string_view view() const { return std::string_view(chars_.data(), len_); }
  std::string str() const { return std::string(view()); }
  // The length byte as a file stores it.
  constexpr uint8_t length_byte() const { return len_; }
  constexpr void set_length(size_t n) { len_ = static_cast<uint8_t>(std::min(n, N)); }
  constexpr char* data() { return chars_.data(); }
  constexpr const char* data() const { return chars_.data(); }

  template <size_t M>
  constexpr bool operator==(const Text<M>& other) const { return view() == other.view(); }
  constexpr bool operator==(std::string_view s) const { return view() == s; }

 private:
  uint8_t len_ = 0;
  std::array<char, N> chars_{};
};

// Capacities used throughout.
using LineText = Text<40>;    // status, prompt and popup lines
using BarText = Text<80>;     // menu-bar and menu-page lines
using LabelText = Text<30>;   // field labels
using ValueText = Text<16>;   // field values
using LongText = Text<255>;

template <size_t N = 40>
constexpr Text<N> BlankText() { return Text<N>::Blank(); }
