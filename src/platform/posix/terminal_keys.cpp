/*
 * Builds tables that pair terminal escape sequences with PC scan codes, and decodes a byte stream
 * against them. Feed passes a byte to FeedPlain when no sequence is open and otherwise to
 * FeedSequence, which adds it to seq_ and asks Lookup whether that is a whole binding, the start
 * of one or neither. Decoded keys go through Emit into out_ and leave by PopOutput. The decoder
 * has no clock: the caller passes the time in, and has to call Expire, when MsUntilExpiry says so,
 * to get an Esc that nothing follows.
 */
#include "platform/posix/terminal_keys.h"

#include <algorithm>

#include "platform/posix/terminal_glyphs.h"

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kCtrlC = 0x03;
// Longer than any key sequence; a run of bytes beyond it is not a key.
constexpr size_t kMaxSequence = 16;

PcKey Extended(uint8_t scan) { return PcKey{0, scan}; }

KeyBinding Bind(std::string_view seq, uint8_t scan) { return KeyBinding{std::string(seq), Extended(scan)}; }

bool IsParameterByte(uint8_t b) { return b >= 0x20 && b <= 0x3F; }
bool IsFinalByte(uint8_t b) { return b >= 0x40 && b <= 0x7E; }

// Esc [ parameters... or Esc O, still waiting for the final byte.
bool IsIncompleteControlSequence(std::string_view s) {
  if (s.size() < 2) return false;
  // Esc O takes one more byte. Longer forms such as Esc O 2 P get through only as the start of a
  // binding, because FeedSequence asks Lookup first.
  if (s[1] == 'O') return s.size() == 2;
  if (s[1] != '[') return false;
  // Esc [ alone also passes, since all_of is true for an empty range.
  return std::all_of(s.begin() + 2, s.end(), [](char c) { return IsParameterByte(static_cast<uint8_t>(c)); });
}

// A whole control sequence that no binding names (a key we do not use).
bool IsCompleteControlSequence(std::string_view s) {
  if (s.size() < 3 || (s[1] != '[' && s[1] != 'O')) return false;
  if (s[1] == 'O') return s.size() == 3 && IsFinalByte(static_cast<uint8_t>(s[2]));
  // '[' is itself in the final range (0x5B), so Esc [ [ would count as complete here; Esc [ [ A
  // still works because its binding makes Lookup answer Prefix before this test is reached.
  if (!IsFinalByte(static_cast<uint8_t>(s.back()))) return false;
  return std::all_of(s.begin() + 2, s.end() - 1, [](char c) { return IsParameterByte(static_cast<uint8_t>(c)); });
}

}  // namespace

std::vector<KeyBinding> FallbackKeyBindings() {
  std::vector<KeyBinding> b = {
      Bind("\x1b[A", PcScan::kUp),       Bind("\x1b[B", PcScan::kDown),     Bind("\x1b[C", PcScan::kRight),
      Bind("\x1b[D", PcScan::kLeft),     Bind("\x1bOA", PcScan::kUp),       Bind("\x1bOB", PcScan::kDown),
      Bind("\x1bOC", PcScan::kRight),    Bind("\x1bOD", PcScan::kLeft),     Bind("\x1b[H", PcScan::kHome),
      Bind("\x1bOH", PcScan::kHome),     Bind("\x1b[1~", PcScan::kHome),    Bind("\x1b[7~", PcScan::kHome),
      Bind("\x1b[F", PcScan::kEnd),      Bind("\x1bOF", PcScan::kEnd),      Bind("\x1b[4~", PcScan::kEnd),
      Bind("\x1b[8~", PcScan::kEnd),     Bind("\x1b[2~", PcScan::kInsert),  Bind("\x1b[3~", PcScan::kDelete),
      Bind("\x1b[5~", PcScan::kPageUp),  Bind("\x1b[6~", PcScan::kPageDown), Bind("\x1b[Z", PcScan::kShiftTab),
      Bind("\x1b[23~", PcScan::kF11),    Bind("\x1b[24~", PcScan::kF12),    Bind("\x1b[23;2~", PcScan::kShiftF11),
      Bind("\x1b[24;2~", PcScan::kShiftF12),
  };
  // The numbers skip 16, so they are listed instead of counted up from 15.
  static constexpr std::string_view kF5to10[] = {"15", "17", "18", "19", "20", "21"};  // F5..F10
  for (int i = 0; i < 4; ++i) {
    // For i = 2 the final byte is R, which gives Esc O R and Esc [13~ for F3, and Esc [1;2R and
    // Esc O2R for Shift-F3.
    const char final = static_cast<char>('P' + i);
    const auto f = static_cast<uint8_t>(PcScan::kF1 + i);
    const auto sf = static_cast<uint8_t>(PcScan::kShiftF1 + i);
    b.push_back(Bind(std::string("\x1bO") + final, f));
    b.push_back(Bind("\x1b[1" + std::to_string(i + 1) + "~", f));
    b.push_back(Bind(std::string("\x1b[1;2") + final, sf));
    b.push_back(Bind(std::string("\x1bO2") + final, sf));
  }
  for (int i = 0; i < 5; ++i) b.push_back(Bind(std::string("\x1b[[") + static_cast<char>('A' + i), static_cast<uint8_t>(PcScan::kF1 + i)));
  for (int i = 0; i < 6; ++i) {
    const std::string n(kF5to10[i]);
    // Relies on the scan codes from kF1 on running without a gap: i = 1 takes "17" and kF1 + 5,
    // which is F6.
    b.push_back(Bind("\x1b[" + n + "~", static_cast<uint8_t>(PcScan::kF1 + 4 + i)));
    b.push_back(Bind("\x1b[" + n + ";2~", static_cast<uint8_t>(PcScan::kShiftF1 + 4 + i)));
  }
  return b;
}

std::vector<KeyBinding> KeyBindingsFromTerminfo(const std::function<std::string(const char*)>& lookup) {
  std::vector<KeyBinding> b;
  auto add = [&](const std::string& cap, uint8_t scan) {
    std::string seq = lookup(cap.c_str());
    // An absent capability comes back empty and is dropped here, as is a string without a leading
    // Esc, which could never match because only Esc opens a sequence.
    if (seq.size() >= 2 && static_cast<uint8_t>(seq[0]) == kEsc) b.push_back(Bind(seq, scan));
  };
  for (int i = 0; i < 10; ++i) add("kf" + std::to_string(i + 1), static_cast<uint8_t>(PcScan::kF1 + i));
  const bool consoleStyle = !lookup("kf20").empty() && lookup("kf21").empty();
  const int firstShifted = consoleStyle ? 11 : 13;
  for (int i = 0; i < 10; ++i) add("kf" + std::to_string(firstShifted + i), static_cast<uint8_t>(PcScan::kShiftF1 + i));
  // In the console style kf11 and kf12 already stand for Shift-F1 and Shift-F2, so they must not
  // be bound again as F11 and F12.
  if (!consoleStyle) {
    add("kf11", PcScan::kF11);
    add("kf12", PcScan::kF12);
    add("kf23", PcScan::kShiftF11);
    add("kf24", PcScan::kShiftF12);
  }
  add("kcuu1", PcScan::kUp);
  add("kcud1", PcScan::kDown);
  add("kcub1", PcScan::kLeft);
  add("kcuf1", PcScan::kRight);
  add("khome", PcScan::kHome);
  add("kend", PcScan::kEnd);
  add("kpp", PcScan::kPageUp);
  add("knp", PcScan::kPageDown);
  add("kich1", PcScan::kInsert);
  add("kdch1", PcScan::kDelete);
  add("kcbt", PcScan::kShiftTab);
  std::vector<KeyBinding> fallback = FallbackKeyBindings();
  b.insert(b.end(), fallback.begin(), fallback.end());
  return b;
}

TerminalKeyDecoder::TerminalKeyDecoder(const std::vector<KeyBinding>& bindings) {
  for (const KeyBinding& kb : bindings) {
    // A sequence of exactly 16 bytes can still match, because FeedSequence looks it up before it
    // applies the limit.
    if (kb.sequence.size() < 2 || kb.sequence.size() > kMaxSequence || static_cast<uint8_t>(kb.sequence[0]) != kEsc) continue;
    // Anything but None means a rival is already kept: Exact is a duplicate, Prefix means this
    // sequence would cut a longer one short.
    if (Lookup(kb.sequence, nullptr) != Match::None) continue;
    // A known sequence that begins this one would cut it short.
    bool shadowed = false;
    for (size_t n = 2; n < kb.sequence.size() && !shadowed; ++n) {
      shadowed = Lookup(std::string_view(kb.sequence).substr(0, n), nullptr) == Match::Exact;
    }
    if (shadowed) continue;
    // Inserting in order keeps the table sorted at every turn of the loop, which Lookup's binary
    // search needs for the very next binding.
    auto at = std::lower_bound(bindings_.begin(), bindings_.end(), kb.sequence,
                               [](const KeyBinding& x, const std::string& s) { return x.sequence < s; });
    bindings_.insert(at, kb);
  }
}

TerminalKeyDecoder::Match TerminalKeyDecoder::Lookup(std::string_view seq, PcKey* key) const {
  // Strings that begin with seq sort directly from seq onwards, so looking at the first entry not
  // below it is enough. With the fallback table, Esc [2 lands on Esc [20;2~ and the answer is
  // Prefix.
  auto at = std::lower_bound(bindings_.begin(), bindings_.end(), seq,
                             [](const KeyBinding& x, std::string_view s) { return x.sequence < s; });
  if (at == bindings_.end()) return Match::None;
  if (at->sequence == seq) {
    if (key != nullptr) *key = at->key;
    return Match::Exact;
  }
  return std::string_view(at->sequence).substr(0, seq.size()) == seq ? Match::Prefix : Match::None;
}

void TerminalKeyDecoder::Emit(PcKey key) {
  out_.push_back(key.ch);
  // A 0 byte announces an extended key, so whoever takes it has to take the scan code after it as
  // well.
  if (key.ch == 0) out_.push_back(key.scan);
}

void TerminalKeyDecoder::Feed(uint8_t byte, uint64_t nowMs) {
  if (seq_.empty()) {
    FeedPlain(byte, nowMs);
  } else {
    FeedSequence(byte, nowMs);
  }
}

void TerminalKeyDecoder::FeedPlain(uint8_t byte, uint64_t nowMs) {
  if (utf8Need_ > 0) {
    if ((byte & 0xC0) == 0x80) {
      // Each continuation byte adds six bits: C3 A9 starts as 3, then 3 << 6 | 0x29 gives 0xE9.
      utf8Code_ = (utf8Code_ << 6) | (byte & 0x3Fu);
      if (--utf8Need_ == 0) {
        const int code = PcCodeFromGlyph(utf8Code_);
        if (code >= 0) Emit(PcKey{static_cast<uint8_t>(code), 0});
      }
      return;
    }
    utf8Need_ = 0;  // a broken character is dropped; the byte stands alone
  }
  if (byte == kEsc) {
    seq_.assign(1, static_cast<char>(kEsc));
    seqStartMs_ = nowMs;
  } else if (byte == 0x00) {
    Emit(Extended(PcScan::kCtrlAt));
  } else if (byte == kCtrlC) {
    // The terminal is raw, so Ctrl-C is a key here: the technician means
    // "get me out", which is what Esc does. Read only where the program
    // waits for a key, it never cuts a radio exchange short.
    Emit(PcKey{kEsc, 0});
  } else if (byte == 0x7F) {
    Emit(PcKey{8, 0});  // the terminal's Backspace
  } else if (byte < 0x80) {
    Emit(PcKey{byte, 0});
  } else if (byte >= 0xC2 && byte <= 0xF4) {
    // The lead byte tells the length: E2 expects two more bytes and keeps its low four bits. C0,
    // C1 and anything above F4 never start valid UTF-8.
    utf8Need_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
    utf8Code_ = byte & (byte >= 0xF0 ? 0x07u : byte >= 0xE0 ? 0x0Fu : 0x1Fu);
    utf8StartMs_ = nowMs;
  }
  // Other bytes (stray continuation bytes, invalid leads) are no key.
}

void TerminalKeyDecoder::FeedSequence(uint8_t byte, uint64_t nowMs) {
  seq_.push_back(static_cast<char>(byte));
  PcKey key;
  switch (Lookup(seq_, &key)) {
    case Match::Exact:
      seq_.clear();
      Emit(key);
      return;
    case Match::Prefix:
      return;
    case Match::None:
      break;
  }
  // Unknown sequences are followed to their end so that their bytes do not come out as typed
  // characters: Esc [99~ is collected whole and yields no key.
  if (IsIncompleteControlSequence(seq_) && seq_.size() < kMaxSequence) return;
  if (IsCompleteControlSequence(seq_) || seq_.size() >= kMaxSequence) {
    seq_.clear();  // a key this program has no use for
    return;
  }
  if (seq_.size() == 2) {
    // Esc, then an ordinary key: two keys.
    seq_.clear();
    Emit(PcKey{kEsc, 0});
    // seq_ has to be empty by now, since this byte may be another Esc that opens a new sequence.
    FeedPlain(byte, nowMs);
    return;
  }
  // A control sequence broken off by another byte: drop what came before.
  seq_.clear();
  FeedPlain(byte, nowMs);
}

void TerminalKeyDecoder::Expire(uint64_t nowMs) {
  // The time runs from the Esc and later bytes do not extend it. The subtraction is unsigned, so
  // nowMs must not lie before the start.
  if (!seq_.empty() && nowMs - seqStartMs_ >= static_cast<uint64_t>(kEscapeWaitMs)) {
    const std::string seq = std::move(seq_);
    seq_.clear();
    // Esc [ with nothing more within the wait was typed by hand and becomes two keys, Esc and '[';
    // anything longer is dropped.
    if (seq.size() <= 2) {
      Emit(PcKey{kEsc, 0});
      if (seq.size() == 2) FeedPlain(static_cast<uint8_t>(seq[1]), nowMs);
    }
  }
  if (utf8Need_ > 0 && nowMs - utf8StartMs_ >= static_cast<uint64_t>(kEscapeWaitMs)) utf8Need_ = 0;
}

int TerminalKeyDecoder::MsUntilExpiry(uint64_t nowMs) const {
  int wait = -1;
  auto consider = [&](uint64_t startMs) {
    const uint64_t due = startMs + kEscapeWaitMs;
    // An Esc received at 1000 is due at 1050, so at 1020 the answer is 30; once overdue it is 0,
    // never negative.
    const int left = due > nowMs ? static_cast<int>(due - nowMs) : 0;
    if (wait < 0 || left < wait) wait = left;
  };
  if (!seq_.empty()) consider(seqStartMs_);
  if (utf8Need_ > 0) consider(utf8StartMs_);
  return wait;
}

void TerminalKeyDecoder::Reset() {
  seq_.clear();
  // utf8Code_ and the start times can stay, because the next lead byte or Esc sets them anew.
  utf8Need_ = 0;
  out_.clear();
}

uint8_t TerminalKeyDecoder::PopOutput() {
  if (out_.empty()) return 0;
  const uint8_t b = out_.front();
  out_.pop_front();
  return b;
}
