/*
 * Feeds terminal byte sequences to the key decoder and compares the output with PC key codes,
 * where an extended key is a 0 followed by its scan code. Bindings come from two terminfo tables
 * or from the built-in fallback, and time is passed in as plain numbers, so no test really sleeps.
 * Feed adds a byte at a given time, Expire settles whatever has waited too long, and the output
 * queue is drained afterwards. The last test runs random streams and checks only rules that hold
 * for any input.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/posix/terminal_keys.h"

namespace {

using Bytes = std::vector<int>;

// Function keys 1-20 of a terminal description; empty strings are absent.
std::map<std::string, std::string> XtermTerminfo() {
  return {{"kf1", "\x1bOP"},       {"kf2", "\x1bOQ"},       {"kf3", "\x1bOR"},       {"kf4", "\x1bOS"},
          {"kf5", "\x1b[15~"},     {"kf6", "\x1b[17~"},     {"kf7", "\x1b[18~"},     {"kf8", "\x1b[19~"},
          {"kf9", "\x1b[20~"},     {"kf10", "\x1b[21~"},    {"kf11", "\x1b[23~"},    {"kf12", "\x1b[24~"},
          {"kf13", "\x1b[1;2P"},   {"kf14", "\x1b[1;2Q"},   {"kf15", "\x1b[1;2R"},   {"kf16", "\x1b[1;2S"},
          {"kf17", "\x1b[15;2~"},  {"kf18", "\x1b[17;2~"},  {"kf19", "\x1b[18;2~"},  {"kf20", "\x1b[19;2~"},
          {"kf21", "\x1b[20;2~"},  {"kf22", "\x1b[21;2~"},  {"kf23", "\x1b[23;2~"},  {"kf24", "\x1b[24;2~"},
          {"kcuu1", "\x1bOA"},     {"kcud1", "\x1bOB"},     {"kcub1", "\x1bOD"},     {"kcuf1", "\x1bOC"},
          {"khome", "\x1bOH"},     {"kend", "\x1bOF"},      {"kpp", "\x1b[5~"},      {"knp", "\x1b[6~"},
          {"kich1", "\x1b[2~"},    {"kdch1", "\x1b[3~"},    {"kcbt", "\x1b[Z"},      {"kbs", "\x7f"}};
}

// The same bytes mean different keys here than under xterm: \x1b[23~ is F11 in both tables, but on
// the console it is expected as Shift-F1 (0, 84) and under xterm as 0, 133. Shift-Tab is Esc
// followed by a real Tab, so a Tab after Esc may not be taken for a key of its own.
std::map<std::string, std::string> LinuxConsoleTerminfo() {
  return {{"kf1", "\x1b[[A"},   {"kf2", "\x1b[[B"},   {"kf3", "\x1b[[C"},   {"kf4", "\x1b[[D"},   {"kf5", "\x1b[[E"},
          {"kf6", "\x1b[17~"},  {"kf7", "\x1b[18~"},  {"kf8", "\x1b[19~"},  {"kf9", "\x1b[20~"},  {"kf10", "\x1b[21~"},
          {"kf11", "\x1b[23~"}, {"kf12", "\x1b[24~"}, {"kf13", "\x1b[25~"}, {"kf14", "\x1b[26~"}, {"kf15", "\x1b[28~"},
          {"kf16", "\x1b[29~"}, {"kf17", "\x1b[31~"}, {"kf18", "\x1b[32~"}, {"kf19", "\x1b[33~"}, {"kf20", "\x1b[34~"},
          {"kcuu1", "\x1b[A"},  {"kcud1", "\x1b[B"},  {"kcub1", "\x1b[D"},  {"kcuf1", "\x1b[C"},  {"khome", "\x1b[1~"},
          {"kend", "\x1b[4~"},  {"kpp", "\x1b[5~"},   {"knp", "\x1b[6~"},   {"kich1", "\x1b[2~"}, {"kdch1", "\x1b[3~"},
          {"kcbt", "\x1b\t"},   {"kbs", "\x7f"}};
}

TerminalKeyDecoder DecoderFor(const std::map<std::string, std::string>& terminfo) {
  return TerminalKeyDecoder(KeyBindingsFromTerminfo([&](const char* name) {
    auto it = terminfo.find(name);
    // A name the table lacks is answered with an empty string, which stands for an absent key.
    return it == terminfo.end() ? std::string() : it->second;
  }));
}

// Draining the queue matters because the table tests reuse one decoder: output left behind would
// appear in the next case.
Bytes Take(TerminalKeyDecoder& d) {
  Bytes out;
  while (d.HasOutput()) out.push_back(d.PopOutput());
  return out;
}

// Feeds the bytes as one burst, then lets any waiting Esc complete.
Bytes Decode(TerminalKeyDecoder& d, const std::string& bytes) {
  // The cast keeps bytes such as 0xC3 from becoming negative where char is signed. Expire comes
  // 1000 ms after the last byte, far beyond the 50 ms wait. The next call starts at 1000 again,
  // which works because nothing is waiting by then.
  for (char c : bytes) d.Feed(static_cast<uint8_t>(c), 1000);
  d.Expire(2000);
  return Take(d);
}

struct Case {
  const char* what;
  std::string bytes;
  Bytes want;
};

}  // namespace

TEST(TerminalKeys, XtermKeysGiveThePcCodes) {
  // F1 to F10 lie at scan codes 59 to 68 and their shifted forms at 84 to 93, so Shift-F5 is 84 +
  // 4 = 88. An empty result means that the whole sequence was recognised as a key without a PC
  // code and swallowed; its tail must not leak out as typed letters.
  const Case cases[] = {
      {"F1", "\x1bOP", {0, 59}},
      {"F4", "\x1bOS", {0, 62}},
      {"F5", "\x1b[15~", {0, 63}},
      {"F10", "\x1b[21~", {0, 68}},
      {"vt220 F1", "\x1b[11~", {0, 59}},
      {"console F3", "\x1b[[C", {0, 61}},
      {"Shift-F1", "\x1b[1;2P", {0, 84}},
      {"Shift-F5", "\x1b[15;2~", {0, 88}},
      {"Shift-F10", "\x1b[21;2~", {0, 93}},
      {"F11 is no Shift-F1 here", "\x1b[23~", {0, 133}},
      {"Up, application mode", "\x1bOA", {0, 72}},
      {"Up, normal mode", "\x1b[A", {0, 72}},
      {"Down", "\x1b[B", {0, 80}},
      {"Left", "\x1bOD", {0, 75}},
      {"Right", "\x1b[C", {0, 77}},
      {"PgUp", "\x1b[5~", {0, 73}},
      {"PgDn", "\x1b[6~", {0, 81}},
      {"Home", "\x1bOH", {0, 71}},
      {"Home, vt220", "\x1b[1~", {0, 71}},
      {"Ins", "\x1b[2~", {0, 82}},
      {"Del", "\x1b[3~", {0, 83}},
      {"Shift-Tab", "\x1b[Z", {0, 15}},
      {"Tab", "\t", {9}},
      {"Enter", "\r", {13}},
      {"Backspace", "\x7f", {8}},
      {"Ctrl-H", "\x08", {8}},
      {"Ctrl-Q", "\x11", {17}},
      {"Ctrl-S", "\x13", {19}},
      {"Ctrl-@", std::string(1, '\0'), {0, 3}},
      {"Ctrl-C is Esc", "\x03", {27}},
      {"Ctrl-C breaks a sequence and is Esc", "\x1b[1\x03", {27}},
      {"Ctrl-C twice", "\x03\x03", {27, 27}},
      {"letters and digits", "aZ8", {'a', 'Z', '8'}},
      {"Esc", "\x1b", {27}},
      {"Esc Esc", "\x1b\x1b", {27, 27}},
      {"Esc then a letter", "\x1bx", {27, 'x'}},
      {"Esc then [ alone", "\x1b[", {27, '['}},
      {"keys run together", "a\x1bOQb\x1b[Z", {'a', 0, 60, 'b', 0, 15}},
      {"unused key is swallowed", "\x1b[1;5A", {}},
      {"unused function key", "\x1b[15;5~", {}},
      {"unused SS3 key", "\x1bOx", {}},
      {"broken sequence then F1", "\x1b[1\x1bOP", {0, 59}},
      {"broken sequence then a letter", "\x1b[12\x01", {1}},
      {"u-umlaut typed", "\xc3\xbc", {0x81}},
      {"box glyph typed", "\xe2\x95\x90", {0xCD}},
      {"arrow glyph is no Esc", "\xe2\x86\x90", {}},
      {"a character the PC lacks", "\xe4\xb8\x80", {}},
      {"broken UTF-8 then a letter", "\xc3" "a", {'a'}},
      {"stray continuation byte", "\x80z", {'z'}},
  };
  // One decoder runs through the whole table, so a case that left it in the middle of a sequence
  // would also spoil the next one.
  TerminalKeyDecoder d = DecoderFor(XtermTerminfo());
  for (const Case& c : cases) EXPECT_EQ(Decode(d, c.bytes), c.want) << c.what;
}

TEST(TerminalKeys, LinuxConsoleShiftedKeysComeAsItsF11ToF20) {
  const Case cases[] = {
      {"F1", "\x1b[[A", {0, 59}},
      {"F5", "\x1b[[E", {0, 63}},
      {"Shift-F1 (F11)", "\x1b[23~", {0, 84}},
      {"Shift-F2 (F12)", "\x1b[24~", {0, 85}},
      {"Shift-F3", "\x1b[25~", {0, 86}},
      {"Shift-F10 (F20)", "\x1b[34~", {0, 93}},
      {"Shift-Tab", "\x1b\t", {0, 15}},
      {"Home", "\x1b[1~", {0, 71}},
      {"Up", "\x1b[A", {0, 72}},
  };
  TerminalKeyDecoder d = DecoderFor(LinuxConsoleTerminfo());
  for (const Case& c : cases) EXPECT_EQ(Decode(d, c.bytes), c.want) << c.what;
}

TEST(TerminalKeys, WithoutATerminalDescriptionTheCommonSequencesWork) {
  TerminalKeyDecoder d(FallbackKeyBindings());
  EXPECT_EQ(Decode(d, "\x1bOP\x1b[21~\x1b[1;2P\x1b[A\x1b[6~"), (Bytes{0, 59, 0, 68, 0, 84, 0, 72, 0, 81}));
}

TEST(TerminalKeys, LoneEscWaitsFiftyMillisecondsForTheRestOfASequence) {
  TerminalKeyDecoder d = DecoderFor(XtermTerminfo());
  d.Feed(0x1b, 100);
  EXPECT_EQ(d.MsUntilExpiry(100), TerminalKeyDecoder::kEscapeWaitMs);
  // The Esc came at 100, so its wait ends at 150: at 149 nothing may come out, at 140 there are 10
  // ms left, and at 150 it is delivered.
  d.Expire(149);
  EXPECT_FALSE(d.HasOutput());
  EXPECT_EQ(d.MsUntilExpiry(140), 10);
  d.Expire(150);
  EXPECT_EQ(Take(d), (Bytes{27}));
  EXPECT_EQ(d.MsUntilExpiry(150), -1);

  // The rest of a sequence within the wait makes the key, however it is split.
  d.Feed(0x1b, 200);
  // The Expire calls at 220 and 240 fall inside the wait and must not turn the pending Esc into a
  // key. The last byte comes at 249, still within 50 ms of the Esc at 200.
  d.Expire(220);
  d.Feed('[', 230);
  d.Expire(240);
  d.Feed('2', 245);
  d.Feed('~', 249);
  EXPECT_EQ(Take(d), (Bytes{0, 82}));
  EXPECT_EQ(d.MsUntilExpiry(250), -1);
}

TEST(TerminalKeys, InputLeftHangingIsDroppedAfterTheWait) {
  // Three unfinished key sequences and the first two bytes of a three-byte UTF-8 character.
  const std::string partials[] = {"\x1b[1", "\x1b[1;2", "\x1b[[", "\xe2\x95"};
  for (const std::string& p : partials) {
    TerminalKeyDecoder d = DecoderFor(XtermTerminfo());
    for (char c : p) d.Feed(static_cast<uint8_t>(c), 0);
    EXPECT_GE(d.MsUntilExpiry(0), 0);
    d.Expire(TerminalKeyDecoder::kEscapeWaitMs);
    EXPECT_EQ(d.MsUntilExpiry(TerminalKeyDecoder::kEscapeWaitMs), -1);
    // Only the new letter may come out, which shows that neither the partial bytes nor a state
    // expecting more of them survived the wait.
    d.Feed('a', 100);
    EXPECT_EQ(Take(d), (Bytes{'a'})) << "after " << p.size() << "-byte partial";
  }
}

TEST(TerminalKeys, EarlierBindingWinsAndNoBindingCutsAnotherShort) {
  // Of the four bindings only the first is kept: the second repeats its bytes, the third is a
  // prefix of it, and the fourth begins with it and could never be reached.
  TerminalKeyDecoder d({{"\x1b[1~", {0, 71}}, {"\x1b[1~", {0, 79}}, {"\x1b[1", {0, 59}}, {"\x1b[1~x", {0, 60}}});
  EXPECT_EQ(d.BindingCount(), 1u);
  EXPECT_EQ(Decode(d, "\x1b[1~"), (Bytes{0, 71}));
}

// Random streams, weighted towards the bytes that make up key sequences:
// whatever comes, the output is a well-formed PC key stream, nothing waits
// longer than the Esc wait, and afterwards a lone Esc still is Esc.
TEST(TerminalKeys, RandomStreamsNeverBreakTheDecoder) {
  // The scan codes allowed after a 0; among them are 3 for Ctrl-@ and 15 for Shift-Tab.
  const std::set<int> extended = {3,  15, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 71, 72, 73, 75, 77, 79, 80, 81, 82,
                                  83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 133, 134, 135, 136};
  const std::string alphabet = "\x1b\x1b\x1b[[[[OOO0123456789;;~~~~ABCDHFPQRSZab\t\r\x7f\x11";
  // The fixed seed makes a failing round come out the same on each run.
  std::mt19937 rng(20240611);
  for (const auto& terminfo : {XtermTerminfo(), LinuxConsoleTerminfo()}) {
    TerminalKeyDecoder d = DecoderFor(terminfo);
    uint64_t now = 0;
    for (int round = 0; round < 400; ++round) {
      const int length = static_cast<int>(rng() % 48);
      for (int i = 0; i < length; ++i) {
        // One byte in four is drawn from all 256 values, the rest from the alphabet, where
        // repeated characters are drawn more often.
        const uint8_t b = rng() % 4 == 0 ? static_cast<uint8_t>(rng() % 256) : static_cast<uint8_t>(alphabet[rng() % alphabet.size()]);
        // About a third of the steps move the clock by 0 to 79 ms, so some gaps outlast the 50 ms
        // wait and others do not.
        now += rng() % 3 == 0 ? rng() % 80 : 0;
        // Expiring first settles an old sequence before the new byte could be joined to it.
        d.Expire(now);
        d.Feed(b, now);
        ASSERT_LE(d.MsUntilExpiry(now), TerminalKeyDecoder::kEscapeWaitMs);
      }
      now += TerminalKeyDecoder::kEscapeWaitMs;
      d.Expire(now);
      ASSERT_EQ(d.MsUntilExpiry(now), -1) << "round " << round;
      const Bytes out = Take(d);
      for (size_t i = 0; i < out.size(); ++i) {
        if (out[i] != 0) continue;
        ASSERT_LT(i + 1, out.size()) << "round " << round << ": extended key without its scan code";
        ASSERT_TRUE(extended.count(out[i + 1])) << "round " << round << ": scan code " << out[i + 1];
        // Steps over the scan code, so that it is not examined as a key of its own.
        ++i;
      }
      d.Feed(0x1b, now);
      d.Expire(now + TerminalKeyDecoder::kEscapeWaitMs);
      ASSERT_EQ(Take(d), (Bytes{27})) << "round " << round;
      // Moves past the time already given to Expire, so the clock never runs backwards in the next
      // round.
      now += 100;
    }
  }
}
