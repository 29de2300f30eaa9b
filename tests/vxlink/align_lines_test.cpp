// The lines of vxlink align and test in each language: English as it always
// was; in the others no English words left, the same numbers in the same
// format, and the bench test's columns lined up in letters.
#include "align_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>

#include "case_names.h"
#include "engine_words.h"
#include "english_left.h"
#include "files/configuration.h"
#include "files/texts.h"
#include "ui/instrument_words.h"

namespace {

// The words depend on the language set at the moment make runs, so callers hand over a callable
// rather than finished text. The language goes back to 1, English, before returning, so that what
// runs next starts from English again.
std::string In(int language, const std::function<std::string()>& make) {
  SetLanguage(static_cast<uint16_t>(language));
  std::string text = make();
  SetLanguage(1);
  return text;
}

// Numbers are compared as text, so 3.000 and 3 differ and a lost decimal shows. The multiset
// ignores order, since another language may place its words differently, but still counts repeats.
// For example "1/8: value 18" gives 1, 8 and 18, "-110.0" keeps its sign, and a decimal comma
// would split 2,742 into two numbers.
std::multiset<std::string> NumbersOf(const std::string& text) {
  static const std::regex kNumber(R"(-?[0-9]+(\.[0-9]+)?)");
  std::multiset<std::string> numbers;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kNumber); it != std::sregex_iterator(); ++it) {
    numbers.insert(it->str());
  }
  return numbers;
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a letter stored in two
// bytes counts once. Byte lengths would make padded lines with accented letters look misaligned.
size_t Letters(const std::string& utf8) {
  size_t n = 0;
  for (const char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// keyedS stays 0 for the kinds whose line has no keyed time; of the cases below only LowPortPass
// gives it, and only its line ends in "keyed 0.8 s".
AlignProgress Progress(AlignKind kind, int pass, int cap, int value, double measured, double target, double tolerance,
                       double keyedS = 0) {
  AlignProgress p;
  p.kind = kind;
  p.pass = pass;
  p.cap = cap;
  p.value = value;
  p.measured = measured;
  p.target = target;
  p.tolerance = tolerance;
  p.keyedS = keyedS;
  return p;
}

// The value left comes before the value found, and so do the two measurements. The cases pass -1
// for a value that was never read and nullopt for a measurement that was never made.
AlignmentRow Row(const char* name, bool passed, const char* outcome, int left, int found, std::optional<double> leftMeasured,
                 std::optional<double> foundMeasured = std::nullopt) {
  AlignmentRow row;
  row.name = name;
  row.passed = passed;
  row.outcome = outcome;
  row.asLeftValue = left;
  row.asFoundValue = found;
  row.asLeftMeasured = leftMeasured;
  row.asFoundMeasured = foundMeasured;
  return row;
}

// A level is given only for a measurement made at a generator level, and then shows after the name
// as "at -90.0 dBm"; nullopt leaves that part out.
BenchTestLine Bench(const char* name, const char* unit, double mhz, std::optional<double> level, double measured,
                    double low, double high, bool passed) {
  BenchTestLine l;
  l.name = name;
  l.unit = unit;
  l.mhz = mhz;
  l.levelDbm = level;
  l.measured = measured;
  l.low = low;
  l.high = high;
  l.passed = passed;
  return l;
}

// These four serve both the fixed English lines and the column test. They differ in name length,
// unit length, digits before the point and presence of a level, which is what would push a badly
// padded column out of line.
const BenchTestLine kPower = Bench("RF power", "W", 403.1, std::nullopt, 4.713, 4, 5.5, true);
const BenchTestLine kFrequencyError = Bench("frequency error", "Hz", 403.1, std::nullopt, 139.889, -500, 500, true);
const BenchTestLine kDeviation = Bench("FM deviation", "kHz", 420.1, std::nullopt, 1.371, 2.7, 3.3, false);
const BenchTestLine kSignal = Bench("signal strength", "counts", 435.1, -90.0, 170, 155, 185, true);

BenchTestResult Result(bool passed, const char* failure, size_t lines, double keyedS) {
  BenchTestResult r;
  r.passed = passed;
  r.failure = failure;
  // The lines are left at their defaults because just their number reaches the last line: 26 of
  // them read as "26 measurements".
  r.lines.resize(lines);
  r.keyedS = keyedS;
  return r;
}

// make runs once for each language, while english is the exact text expected in language 1, with
// its blanks and line ends.
struct LineCase {
  const char* name;
  std::function<std::string()> make;
  const char* english;
};
// GoogleTest finds this by argument-dependent lookup and prints the case by name; otherwise a
// failure would show the struct's raw bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

// The inputs are chosen so that the verdict follows from the numbers: 2.742 is 0.258 from 3 with a
// tolerance of 0.15, so "outside", while 8.58 is 0.02 from 8.6 with 0.03 allowed, so "within".
// Text from FinishedLines ends each line with a newline; the other makers return one line without
// it.
const LineCase kLines[] = {
    {"LowPortPass", [] { return MeasuredLine(Progress(AlignKind::LowPort, 1, 8, 18, 2.742, 3, 0.15, 0.8)); },
     "low-port pass 1/8: value 18  deviation  2.742 kHz  target 3.000 +/- 0.150 kHz  outside  keyed 0.8 s"},
    {"RssiReading", [] { return MeasuredLine(Progress(AlignKind::Rssi, 1, 3, 120, 120, -110, 0)); },
     "rssi reading 1/3: 120  average 120.0  generator -110.0 dBm"},
    {"BatteryThreshold", [] { return MeasuredLine(Progress(AlignKind::Battery, 1, 4, 157, 8.58, 8.6, 0.03)); },
     "battery threshold 1/4: value 157  8.58 V  target 8.60 +/- 0.03 V  within"},
    {"LowPortPassed",
     [] { return FinishedLines(AlignKind::LowPort, Row("low-port modulation", true, "within tolerance", 20, 18, 2.962)); },
     "PASS low-port modulation: value 20 (found 18), 2.962 kHz\n"},
    {"LowPortFailed",
     [] {
       // A failed low-port row gives its outcome and the value the radio holds, but not the 1.023
       // measured.
       return FinishedLines(AlignKind::LowPort, Row("low-port modulation", false,
                                                    "no value from 7 to 31 reaches the target; value found restored",
                                                    18, 18, 1.023));
     },
     "FAIL low-port modulation: no value from 7 to 31 reaches the target; value found restored; the radio holds 18\n"},
    {"LowPortUnread",
     [] {
       // With -1 for both values there is nothing to say about what the radio holds, so the line
       // ends after the outcome.
       return FinishedLines(AlignKind::LowPort,
                            Row("low-port modulation", false, "the low-port block could not be read", -1, -1, std::nullopt));
     },
     "FAIL low-port modulation: the low-port block could not be read\n"},
    {"BatteryUnread",
     [] {
       return FinishedLines(AlignKind::Battery, Row("battery threshold NiCd receive", false,
                                                    "the battery threshold block could not be read", -1, -1, std::nullopt));
     },
     "FAIL battery threshold NiCd receive: the battery threshold block could not be read\n"},
    {"RssiPassed",
     [] {
       // Built by hand because Row() sets neither target nor steps. The step supplies the first of
       // the two lines, reading 120.0 and 121 to store, which is the reading plus one; the row
       // itself supplies the PASS line.
       AlignmentRow row = Row("receive signal strength", true, "reading plus one stored, generator at -110.0 dBm", 121, 120,
                              121.0);
       row.target = -110;
       row.steps.push_back({1, 121, 120.0, 0});
       return FinishedLines(AlignKind::Rssi, row);
     },
     "rssi: generator -110.0 dBm, reading 120.0, to store 121\n"
     "PASS receive signal strength: reading plus one stored, generator at -110.0 dBm; the radio holds 121 (found 120)\n"},
    {"BatteryFailed",
     [] {
       // A battery row puts its numbers before the outcome, even on failure. The 8.45 V belongs to
       // the outcome's text and is separate from the 8.58 V measured before and after.
       return FinishedLines(AlignKind::Battery, Row("battery threshold NiCd receive", false,
                                                    "the radio's low-battery warning is off at 8.45 V", 157, 157, 8.58, 8.58));
     },
     "FAIL battery threshold NiCd receive: 8.58 V (value 157, found 157, 8.58 V): the radio's low-battery warning is off "
     "at 8.45 V\n"},
    {"BatteryPassed",
     [] {
       // The outcome holds two phrases joined by "; ", and both need words in each language for
       // the line to pass the check for English left over.
       return FinishedLines(AlignKind::Battery,
                            Row("battery threshold alkaline transmit", true,
                                "set to the plan's voltage; no programmable supply, the radio's warning not checked", 139,
                                140, 7.59, 7.65));
     },
     "PASS battery threshold alkaline transmit: 7.59 V (value 139, found 140, 7.65 V): set to the plan's voltage; no "
     "programmable supply, the radio's warning not checked\n"},
    {"BenchPower", [] { return BenchLine(kPower); },
     "  403.100 MHz  RF power                          4.713 W      limits 4.000 to 5.500  pass"},
    {"BenchDeviationFailed", [] { return BenchLine(kDeviation); },
     "  420.100 MHz  FM deviation                      1.371 kHz    limits 2.700 to 3.300  FAIL"},
    {"BenchSignal", [] { return BenchLine(kSignal); },
     "  435.100 MHz  signal strength at -90.0 dBm    170.000 counts limits 155.000 to 185.000  pass"},
    {"BenchPassed", [] { return BenchTestLastLine(Result(true, "", 26, 6.0)); },
     "PASS bench test: 26 measurements within the plan's limits, keyed 6.0 s"},
    {"BenchFailed", [] { return BenchTestLastLine(Result(false, "", 5, 1.5)); }, "FAIL bench test"},
    {"BenchNotKeyed",
     [] { return BenchTestLastLine(Result(false, "520.100 MHz is outside the model's transmit limits; not keyed", 0, 0)); },
     "FAIL bench test: 520.100 MHz is outside the model's transmit limits; not keyed"},
    {"TestSet", [] { return TestSetLine("Hewlett-Packard,8920B,US35000123,B.07.02", "HP 8920 family", ""); },
     "Test set: Hewlett-Packard,8920B,US35000123,B.07.02 (HP 8920 family), calibration due not set"},
    {"Radio", [] { return RadioLine("VX27U1-403-4W ", "527H041902"); }, "Radio: VX27U1-403-4W , serial number 527H041902"},
};

class AlignLine : public ::testing::TestWithParam<LineCase> {};

// An exact comparison, so a change in padding or number format fails here even when the words are
// the same.
TEST_P(AlignLine, EnglishAsItWas) { EXPECT_EQ(In(1, GetParam().make), GetParam().english); }

// Starts at 2 because language 1 is English. The three checks catch different slips: a line that
// fell back to English whole, single English words left in it, and a number lost, added or
// formatted differently.
TEST_P(AlignLine, EveryLanguageSaysItWithTheSameNumbers) {
  for (int language = 2; language <= kLanguageCount; ++language) {
    const std::string line = In(language, GetParam().make);
    EXPECT_NE(line, GetParam().english) << "language " << language;
    // These three words come from the test set's identity and family name in the TestSet case,
    // which are data and are shown as given in every language.
    EXPECT_EQ(english_left::NotInTables(line, language, {"Hewlett", "Packard", "family"}), std::vector<std::string>{})
        << "language " << language << ": " << line;
    EXPECT_EQ(NumbersOf(line), NumbersOf(GetParam().english)) << "language " << language << ": " << line;
  }
}

INSTANTIATE_TEST_SUITE_P(Lines, AlignLine, ::testing::ValuesIn(kLines), CaseName());

// The measured value ends, and the limits begin, in one column of every
// line, counted in letters: names, levels and units are padded to the
// language's longest.
TEST(BenchLine, ColumnsLineUpInLettersInEveryLanguage) {
  for (int language = 1; language <= kLanguageCount; ++language) {
    std::set<size_t> measuredEnds, limitsAt;
    for (const BenchTestLine& l : {kPower, kFrequencyError, kDeviation, kSignal}) {
      const std::string line = In(language, [&] { return BenchLine(l); });
      char measured[16];
      // The blank after the number makes the search match the whole number up to its end, as in
      // "4.713 " for the power line.
      std::snprintf(measured, sizeof measured, "%.3f ", l.measured);
      const size_t at = line.find(measured);
      // Has to stop the test, since the positions below are computed from at.
      ASSERT_NE(at, std::string::npos) << line;
      const size_t unit = at + std::string(measured).size();
      // find works in bytes, so the part of the line before the position is cut out and counted in
      // letters; comparing the byte offsets would fail for languages with letters of more than one
      // byte.
      measuredEnds.insert(Letters(line.substr(0, unit)));
      // Goes from the start of the unit to the blank that ends it, then over the padding to the
      // first letter of the limits. A single blank is enough, as after "counts".
      limitsAt.insert(Letters(line.substr(0, line.find_first_not_of(' ', line.find(' ', unit)))));
    }
    // Equal columns collapse in the set, so a size of 1 means that all four lines agree.
    EXPECT_EQ(measuredEnds.size(), 1u) << "language " << language;
    EXPECT_EQ(limitsAt.size(), 1u) << "language " << language;
  }
}

struct WordsCase {
  const char* name;
  const char* english;  // as the engine says it
};
void PrintTo(const WordsCase& c, std::ostream* os) { *os << c.name; }

class EngineWordsOf : public ::testing::TestWithParam<WordsCase> {};

// In English the engine's text has to come back unchanged. Elsewhere no English words may be left,
// and the numbers inside a phrase, such as 9.80 and 9.00, have to be carried over with their
// format.
TEST_P(EngineWordsOf, EnglishAsItIsAndEveryLanguageInItsOwnWords) {
  const std::string english = GetParam().english;
  EXPECT_EQ(In(1, [&] { return EngineWords(english); }), english);
  for (int language = 2; language <= kLanguageCount; ++language) {
    const std::string words = In(language, [&] { return EngineWords(english); });
    EXPECT_EQ(english_left::NotInTables(words, language), std::vector<std::string>{}) << "language " << language << ": " << words;
    EXPECT_EQ(NumbersOf(words), NumbersOf(english)) << "language " << language << ": " << words;
  }
}

// The cases cover a plain stage, numbers within a phrase, phrases joined by "; ", parts in
// capitals and a bare name, so that finding the parts and filling in the numbers are both
// exercised.
INSTANTIATE_TEST_SUITE_P(
    Engine, EngineWordsOf,
    ::testing::Values(WordsCase{"Stage", "setting up the test channel and the test set"},
                      WordsCase{"StageWithAPartOfItsOwn", "reading the battery threshold block; the supply sets each voltage"},
                      WordsCase{"StageWithAFrequency", "keyed on 403.100 MHz"},
                      WordsCase{"OutcomeAndWhatWasDoneAfter", "keyed-time cap reached outside tolerance; value found restored"},
                      WordsCase{"ANumberThenWhatWasDone", "no value from 7 to 31 reaches the target; value found restored"},
                      WordsCase{"NotRestored", "measurement cap reached outside tolerance; THE VALUE FOUND COULD NOT BE RESTORED"},
                      WordsCase{"TwoNumbers", "the plan would apply 9.80 V, above its supply_max_volts 9.00 V; nothing applied"},
                      WordsCase{"SupplyNotBack", "the radio's low-battery warning is on at 8.75 V; THE SUPPLY COULD NOT BE SET BACK TO 7.50 V"},
                      WordsCase{"Signal", "the program was asked to end (SIGTERM)"},
                      WordsCase{"FrequencyFirst", "keyed-time cap reached before 455.100 MHz"},
                      WordsCase{"Name", "battery threshold NiCd transmit"}),
    CaseName());

TEST(EngineWords, WhatHasNoWordsIsShownAsItIsButForControlCharacters) {
  // Language 2 stays set for the whole test, because the expected texts are themselves built from
  // translated pieces; it is put back by hand at the end.
  SetLanguage(2);
  // Each control byte becomes one question mark: the escape gives the first, and the bell and the
  // two bytes of the UTF-8 control character U+009B give the three at the end. Terminal sequences
  // in an instrument's answer thus show as plain text.
  EXPECT_EQ(EngineWords("MEAS:AFR:FM? answered \"\x1b[2J\x07\xc2\x9b\""), "MEAS:AFR:FM? answered \"?[2J???\"");
  // The same cleaning applies to what stands in a number's place within a known phrase, where the
  // words around it are translated.
  EXPECT_EQ(EngineWords("keyed on \x1b[2J MHz"), EngineWords("keyed on ?[2J MHz"));
  const std::string restored = EngineWords("value found restored");
  // Parts are looked up one by one: the first has no words and stays in English, the second is
  // translated, and the language's own separator replaces "; ".
  EXPECT_EQ(EngineWords("the test set's connection dropped; value found restored"),
            "the test set's connection dropped" + SayUtf8(TextId::vxlink_words_apart) + restored);
  // The test set's fault, as the record keeps it, in its own words.
  InstrumentProblem dropped;
  dropped.fault = InstrumentFault::Disconnected;
  dropped.cause = FaultCause::Dropped;
  const std::string kept = InstrumentProblemSentence(dropped, ReasonFor::Record);
  // Given the problem itself, EngineWords recognises the sentence kept for the record and says it
  // in the current language instead.
  EXPECT_EQ(EngineWords(kept + "; value found restored", &dropped),
            InstrumentProblemSentence(dropped) + SayUtf8(TextId::vxlink_words_apart) + restored);
  // Proves that the check before it means something: were the two sentences equal, it would pass
  // without any replacement.
  EXPECT_NE(InstrumentProblemSentence(dropped), kept);
  // A number's place holds no part of its own: the outcome after it is
  // still found.
  EXPECT_EQ(EngineWords("keyed on 420.100 MHz; value found restored"),
            EngineWords("keyed on 420.100 MHz") + SayUtf8(TextId::vxlink_words_apart) + restored);
  SetLanguage(1);
}

// The string literals of a C++ source, comments left out.
std::vector<std::string> LiteralsOf(const std::string& source) {
  std::vector<std::string> literals;
  for (size_t i = 0; i < source.size(); ++i) {
    if (source.compare(i, 2, "//") == 0) {
      i = source.find('\n', i);
      // A comment on a last line without a newline ends the scan; going on from npos, ++i would
      // wrap to 0 and start over without end.
      if (i == std::string::npos) break;
    } else if (source[i] == '\'') {
      // Skips character literals so that a '"' does not open a string. The search starts past the
      // character itself, one further for an escape, so the quote inside '\'' is not taken for the
      // closing one.
      i = source.find('\'', i + (source[i + 1] == '\\' ? 3 : 2));
    } else if (source[i] == '"') {
      std::string literal;
      for (++i; i < source.size() && source[i] != '"'; ++i) {
        // The character after a backslash is taken as it is, so \" does not end the literal. The
        // loop stops on the closing quote, which the outer ++i then passes.
        if (source[i] == '\\') ++i;
        literal += source[i];
      }
      literals.push_back(literal);
    }
  }
  return literals;
}

// The fixed runs of words of an engine literal, split where a printf
// conversion or a joined value stands; none when it holds no phrase.
std::vector<std::string> PiecesOf(const std::string& literal) {
  // The byte \x01 marks the split because it does not occur in the phrases: "keyed on %.3f MHz"
  // becomes the pieces "keyed on" and "MHz".
  static const std::regex kConversion(R"(%[-+ #0-9.*]*[a-z])");
  std::vector<std::string> pieces;
  bool phrase = false;
  const std::string split = std::regex_replace(literal, kConversion, "\x01");
  std::stringstream in(split);
  for (std::string piece; std::getline(in, piece, '\x01');) {
    // A literal that is appended to another begins with the separator, which is not part of the
    // phrase itself.
    if (piece.rfind("; ", 0) == 0) piece.erase(0, 2);
    piece.erase(0, piece.find_first_not_of(' '));
    piece.erase(piece.find_last_not_of(' ') + 1);
    if (piece.empty()) continue;
    // Two words with one blank between them make a phrase. A literal with nothing but single
    // words, such as a unit after a number, gives no pieces and needs no words.
    phrase = phrase || std::regex_search(piece, std::regex("[A-Za-z]+ [A-Za-z]+"));
    pieces.push_back(piece);
  }
  return phrase ? pieces : std::vector<std::string>{};
}

// Whether english (its {slots} standing for anything) holds the pieces, in order.
bool Holds(std::string english, const std::vector<std::string>& pieces) {
  // Replacing the slots keeps a piece from matching a slot's name instead of the fixed words
  // around it.
  english = std::regex_replace(english, std::regex(R"(\{[a-z_]+\})"), "\x01");
  size_t at = 0;
  for (const std::string& piece : pieces) {
    at = english.find(piece, at);
    if (at == std::string::npos) return false;
    // The next search starts after this piece, so two pieces cannot match the same words.
    at += piece.size();
  }
  return true;
}

// Every phrase the alignment engine's sources say (a stage, an outcome, a
// name) has vxlink's words: one added to the engine without them would
// show in English. Block names given to the record and the searches' own
// names are not said on vxlink's lines, nor the compiler's messages.
TEST(EngineWords, EveryPhraseTheEngineSaysHasWordsOfItsOwn) {
  const std::vector<std::string> english = EnglishWithWords();
  size_t phrases = 0;
  for (const auto& entry : std::filesystem::directory_iterator(VX_SOURCE_DIR "/src/alignment")) {
    std::ifstream in(entry.path());
    std::string source, line;
    while (std::getline(in, line)) {
      if (line.find("#include") == std::string::npos && line.find("OpenWriteOf(") == std::string::npos &&
          line.find("Name() const") == std::string::npos && line.find("static_assert") == std::string::npos) {
        // getline removes the newline, and LiteralsOf needs it to end a // comment; without it the
        // first comment would swallow the rest of the source.
        source += line + "\n";
      }
    }
    for (const std::string& literal : LiteralsOf(source)) {
      const std::vector<std::string> pieces = PiecesOf(literal);
      if (pieces.empty()) continue;
      ++phrases;
      EXPECT_TRUE(std::any_of(english.begin(), english.end(), [&](const std::string& e) { return Holds(e, pieces); }))
          << entry.path().filename().string() << ": \"" << literal << "\" has no words in vxlink's table";
    }
  }
  // Without this the test would pass with nothing checked if the directory were empty or the
  // filters dropped every literal.
  EXPECT_GT(phrases, 0u) << "no phrase found in the engine's sources";
}

}  // namespace
