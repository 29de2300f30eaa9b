// Turns the bytes a terminal sends for its keys into the characters and
// scan codes of the PC keyboard (a character, or 0 then a scan code). It
// knows nothing of curses: the sequences come as a table, so that any byte
// stream can be fed to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc_scan_codes.h"

// A key as the PC keyboard delivers it: ch, or (when ch is 0) the extended
// key with that scan code.
struct PcKey {
  uint8_t ch = 0;
  uint8_t scan = 0;
  bool operator==(const PcKey&) const = default;
};

struct KeyBinding {
  std::string sequence;  // what the terminal sends; starts with Esc
  PcKey key;
};

// Sequences that terminals commonly send whatever their terminfo says:
// xterm's normal and application cursor keys, vt220 and Linux console
// function keys, xterm's Shift+function keys.
std::vector<KeyBinding> FallbackKeyBindings();

// The terminal's own key strings (looked up by terminfo capability name,
// empty when absent) first, then the fallbacks. A terminfo with exactly
// twenty function keys (the Linux console) sends Shift-F1..Shift-F10 as
// F11..F20; otherwise F13..F22 are the shifted keys (xterm).
std::vector<KeyBinding> KeyBindingsFromTerminfo(const std::function<std::string(const char*)>& lookup);

class TerminalKeyDecoder {
 public:
  // How long a lone Esc waits for the rest of a sequence.
  static constexpr int kEscapeWaitMs = 50;

  // Of bindings with the same sequence, or where one sequence begins
  // another, the earlier one is kept.
  explicit TerminalKeyDecoder(const std::vector<KeyBinding>& bindings);

  // One byte from the terminal, received at nowMs.
  void Feed(uint8_t byte, uint64_t nowMs);
  // Completes input that has waited kEscapeWaitMs: a lone Esc becomes the
  // Esc key; a broken sequence is dropped.
  void Expire(uint64_t nowMs);
  // Milliseconds until Expire has something to complete; -1 when no input
  // is waiting.
  int MsUntilExpiry(uint64_t nowMs) const;
  // Forgets waiting input and decoded keys not yet taken.
  void Reset();

  bool HasOutput() const { return !out_.empty(); }
  size_t OutputSize() const { return out_.size(); }
  // The next PC byte; 0 when there is none (test HasOutput first).
  uint8_t PopOutput();
  size_t BindingCount() const { return bindings_.size(); }

 private:
  enum class Match { None, Prefix, Exact };
  Match Lookup(std::string_view seq, PcKey* key) const;
  void FeedPlain(uint8_t byte, uint64_t nowMs);
  void FeedSequence(uint8_t byte, uint64_t nowMs);
  void Emit(PcKey key);

  std::vector<KeyBinding> bindings_;  // sorted by sequence, no prefix pairs
  std::string seq_;                   // an Esc sequence being received
  uint64_t seqStartMs_ = 0;
  int utf8Need_ = 0;  // continuation bytes still expected
  char32_t utf8Code_ = 0;
  uint64_t utf8StartMs_ = 0;
  std::deque<uint8_t> out_;
};
