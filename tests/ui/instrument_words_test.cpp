// The test set's reasons, from bad input to words: a bad address, plan,
// definitions or settings file, a link that cannot be opened and each first
// fault of a session. English reads as it always has; every other language
// says it in its own words around the same data, and on the screen within
// the status line.
#include "ui/instrument_words.h"

#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <functional>
#include <string>
#include <vector>

#include "case_names.h"
#include "english_left.h"
#include "files/configuration.h"
#include "files/texts.h"
#include "headless_test.h"
#include "instrument/instrument_definition.h"
#include "instrument/instrument_session.h"
#include "instrument/instrument_settings.h"
#include "instrument/test_plan.h"
#include "scratch_dir.h"

namespace {

// A test set that answers from a script: an empty script is no answer, and
// "DROP" a connection gone.
class ScriptedLink : public InstrumentLink {
 public:
  explicit ScriptedLink(std::deque<std::string> answers) : answers_(std::move(answers)) {}
  // Takes every command without a look at it, so a script lists only the answers, in the order the
  // session asks for them.
  LinkResult Send(std::string_view, int) override { return LinkResult::Ok; }
  LinkResult Receive(std::string& answer, int) override {
    // Nothing is popped here, so a session that goes on asking times out again on each call and
    // the test cannot hang.
    if (answers_.empty()) return LinkResult::TimedOut;
    answer = answers_.front();
    answers_.pop_front();
    // "DROP" is taken from the script like any other answer; only the result tells the session
    // that the connection is gone.
    return answer == "DROP" ? LinkResult::Disconnected : LinkResult::Ok;
  }

 private:
  std::deque<std::string> answers_;
};

// The definitions a session refers to while it lasts.
const std::vector<InstrumentDefinition>& Families() {
  // Built on the first call and kept until the program ends, so the reference handed to a session
  // does not dangle.
  static const std::vector<InstrumentDefinition> families = [] {
    // Only the identity pattern and the four reading commands are filled in. The NoSuchSetting
    // case rests on this: giving the family a generator command would take away the fault it
    // expects.
    InstrumentDefinition d;
    d.name = "bench family";
    d.identity = {"Hewlett-Packard,8920*"};
    d.receiverFrequency = "RFAN:FREQ {hz} HZ";
    d.rfPower = "MEAS:RFR:POW?";
    d.frequencyError = "MEAS:RFR:FREQ:ERR?";
    d.fmDeviation = "MEAS:AFR:FM?";
    return std::vector<InstrumentDefinition>{d};
  }();
  return families;
}

// Begins with the pattern in Families(), "Hewlett-Packard,8920*", so Identify finds the family. A
// script that opens with this answer gets past *IDN? to the error queue.
constexpr const char* kIdentity = "Hewlett-Packard,8920B,US35000123,B.07.02";

// What a session told after the steps ran against the script.
InstrumentProblem SessionFault(std::deque<std::string> answers,
                               const std::function<void(InstrumentSession&)>& steps) {
  // Declared before the session that uses it, so it is destroyed after it. The problem is returned
  // by value and outlives both.
  ScriptedLink link(std::move(answers));
  // The 3000 comes back in the expected words "no answer to *IDN? in 3000 ms"; change both
  // together.
  InstrumentSession session(link, 3000);
  steps(session);
  return session.Problem();
}

// Drops the result of the call on purpose: the cases judge what Problem() holds afterwards. The
// void signature also lets it be passed as the steps.
void Identify(InstrumentSession& s) { s.Identify(Families()); }

// One reason in each of its forms.
struct Told {
  std::function<std::string(ReasonFor)> sentence;
  std::function<std::string(size_t)> words;  // at most so many characters
};

// The overloads of Of choose the pair of wording functions by the type of the fault, so a case
// only has to produce the fault.
Told Of(AddressFault f) {
  return {[f](ReasonFor r) { return AddressFaultSentence(f, r); }, [f](size_t w) { return AddressFaultWords(f, w); }};
}
Told Of(const TomlProblem& p) {
  return {[p](ReasonFor r) { return TomlProblemSentence(p, r); }, [p](size_t w) { return TomlProblemWords(p, w); }};
}
// Here the address itself is the reason: no link is opened, the words are made from the address
// alone.
Told Of(const InstrumentAddress& a) {
  return {[a](ReasonFor r) { return LinkOpenSentence(a, r); }, [a](size_t w) { return LinkOpenWords(a, w); }};
}
Told Of(const InstrumentProblem& p) {
  return {[p](ReasonFor r) { return InstrumentProblemSentence(p, r); },
          [p](size_t w) { return InstrumentProblemWords(p, w); }};
}

AddressFault AddressRefusal(const char* text) {
  InstrumentAddress a;
  AddressFault why = AddressFault::None;
  // A failed expectation does not stop the function, so the test goes on with whatever fault was
  // set; the text is printed to tell which address it was.
  EXPECT_FALSE(ParseInstrumentAddress(text, a, why)) << text;
  return why;
}

InstrumentAddress Address(const char* text) {
  InstrumentAddress a;
  AddressFault why = AddressFault::None;
  EXPECT_TRUE(ParseInstrumentAddress(text, a, why)) << text;
  return a;
}

TomlProblem PlanRefusal(const std::string& text) {
  // The same bare file name is written and then loaded, so this counts on the ScratchDir that the
  // fixture holds. The name also appears in the expected sentences.
  ScratchDir::WriteFile("BAD.PLAN.TOML", text);
  TestPlan plan;
  TomlProblem why;
  EXPECT_FALSE(LoadTestPlan("BAD.PLAN.TOML", plan, why));
  return why;
}

TomlProblem DefinitionsRefusal(const std::string& text) {
  ScratchDir::WriteFile("INSTRUMENTS.TOML", text);
  std::vector<InstrumentDefinition> definitions;
  TomlProblem why;
  EXPECT_FALSE(LoadInstrumentDefinitions("INSTRUMENTS.TOML", definitions, why));
  return why;
}

TomlProblem SettingsRefusal(const std::string& text) {
  // LoadInstrumentSettings takes no path, so the text has to be put under the name the program
  // itself uses, which the cases expect to read as VX27.INS.
  ScratchDir::WriteFile(InstrumentSettingsFileName(), text);
  TomlProblem why;
  EXPECT_FALSE(LoadInstrumentSettings(why));
  return why;
}

// One row of the table. The fault is held as a function, not a value, because the table is built
// before any test starts, when the scratch directory for the files does not exist yet.
struct Case {
  const char* name;
  std::function<Told()> told;  // runs the bad input
  const char* english;         // the sentence, as English has always said it
  std::vector<std::string> data;  // what every language shows as it is
  bool answerCut = false;         // the test set's answer is cut on the screen
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// At 200 characters it alone breaks the limit of fewer than 200 for a whole sentence, so a command
// left uncut fails the test.
const std::string kVeryLongCommand(200, 'Q');

// The number after a file name is the line of the faulty entry: in PlanValueOutOfRange duty_cycle
// stands on the fourth line of the text, hence ":4:". A list entry without a key it needs is
// reported at the line of its table header or list.
const Case kCases[] = {
    {"AddressOfNoKind", [] { return Of(AddressRefusal("ASRL1::INSTR")); },
     "an instrument address starts with TCPIP:: or GPIB::", {"TCPIP::", "GPIB::"}},
    {"AddressWithoutItsForm", [] { return Of(AddressRefusal("TCPIP::10.0.0.5")); },
     "expected TCPIP::HOST::PORT::SOCKET or TCPIP::HOST::inst0", {"TCPIP::HOST::PORT::SOCKET"}},
    {"SocketPortOutOfRange", [] { return Of(AddressRefusal("TCPIP::10.0.0.5::70000::SOCKET")); },
     "a socket address is TCPIP::HOST::PORT::SOCKET with PORT 1 to 65535", {"65535"}},
    {"Vxi11DeviceOutOfRange", [] { return Of(AddressRefusal("TCPIP::10.0.0.5::inst100")); },
     "a VXI-11 device is inst0 to inst99", {"inst0", "inst99"}},
    {"GpibOnComThree", [] { return Of(AddressRefusal("GPIB::14 on COM3")); },
     "a GPIB address is GPIB::N on COM1 or COM2 with N 0 to 30", {"GPIB::N on COM1", "COM2", "30"}},
    {"PlanNotThere",
     [] {
       TestPlan plan;
       TomlProblem why;
       EXPECT_FALSE(LoadTestPlan("NONE.PLAN.TOML", plan, why));
       return Of(why);
     },
     "NONE.PLAN.TOML:0: File could not be opened for reading", {"NONE.PLAN.TOML"}},
    {"PlanValueOutOfRange", [] { return Of(PlanRefusal("model = \"VX27\"\n[low_port]\ntarget_khz = 3.0\nduty_cycle = 4\n")); },
     "BAD.PLAN.TOML:4: duty_cycle must be a number from 0.05 to 1", {"BAD.PLAN.TOML", "duty_cycle", "0.05"}},
    {"PlanListOfText", [] { return Of(PlanRefusal("[bench_test]\nfrequencies_mhz = [435.2, \"x\"]\n")); },
     "BAD.PLAN.TOML:2: frequencies_mhz must be a list of numbers from 1 to 1000", {"frequencies_mhz", "1000"}},
    {"PlanLevelsNotTables", [] { return Of(PlanRefusal("[bench_test]\nrssi = [1, 2]\n")); },
     "BAD.PLAN.TOML:2: rssi must be [[bench_test.rssi]] entries", {"rssi", "[[bench_test.rssi]]"}},
    {"PlanLevelWithoutItsLevel", [] { return Of(PlanRefusal("[bench_test]\n[[bench_test.rssi]]\nreading_min = 3\n")); },
     "BAD.PLAN.TOML:2: rssi needs level_dbm in every entry", {"rssi", "level_dbm"}},
    {"DefinitionsWithoutEntry", [] { return Of(DefinitionsRefusal("title = \"none\"\n")); },
     "INSTRUMENTS.TOML: no [[instrument]] entry", {"INSTRUMENTS.TOML", "[[instrument]]"}},
    {"DefinitionLacksACommand",
     [] { return Of(DefinitionsRefusal("[[instrument]]\nname = \"x\"\nidentity = [\"*\"]\n")); },
     "INSTRUMENTS.TOML:1: an instrument needs name, identity, receiver_frequency, rf_power, frequency_error and "
     "fm_deviation",
     {"name, identity, receiver_frequency", "fm_deviation"}},
    // A line break would send two commands, and the answers would no longer be those of the queries.
    {"DefinitionWithALineBreakInACommand",
     [] {
       // The doubled backslash leaves the escape \n to the TOML reader. The file keeps the command
       // on one line, its fourth, and the line break exists only in the decoded value.
       return Of(DefinitionsRefusal("[[instrument]]\nname = \"x\"\nidentity = [\"*\"]\n"
                                    "receiver_frequency = \"F {hz}\\n*RST\"\nrf_power = \"P?\"\n"
                                    "frequency_error = \"E?\"\nfm_deviation = \"D?\"\n"));
     },
     "INSTRUMENTS.TOML:4: receiver_frequency holds a control character: a test set's command is one line of "
     "printable text",
     {"INSTRUMENTS.TOML", "receiver_frequency"}},
    {"DefinitionWithAnEscapeInItsName",
     [] {
       // The escape character is likewise written as a TOML escape, so the file itself is plain
       // text and the control turns up only after decoding.
       return Of(DefinitionsRefusal("[[instrument]]\nidentity = [\"*\"]\nname = \"HP \\u001b[2J\"\n"));
     },
     "INSTRUMENTS.TOML:3: name holds a control character: a test set's command is one line of printable text",
     {"INSTRUMENTS.TOML", "name"}},
    {"DefinitionWithAUtf8C1InAFilter",
     [] {
       // U+009B becomes the two bytes C2 9B in UTF-8. Neither is below 0x20, so a check for low
       // bytes alone would let it through.
       return Of(DefinitionsRefusal("[[instrument]]\nname = \"x\"\ndeviation_filter = [\"A\", \"B\\u009b\"]\n"));
     },
     "INSTRUMENTS.TOML:3: deviation_filter holds a control character: a test set's command is one line of "
     "printable text",
     {"INSTRUMENTS.TOML", "deviation_filter"}},
    {"DefinitionKeyAndTextWithControls",
     [] { return Of(DefinitionsRefusal("[[instrument]]\n\"k\\u001b[2J\" = \"a\\nb\"\n")); },
     "INSTRUMENTS.TOML:2: k?[2J holds a control character: a test set's command is one line of printable text",
     {"k?[2J"}},
    {"SettingsDueDateNoDate", [] { return Of(SettingsRefusal("calibration_due = \"2027-13-01\"\n")); },
     "VX27.INS: calibration_due is not a date YYYY-MM-DD", {"VX27.INS"}},
    {"SettingsTooLargeToRead", [] { return Of(SettingsRefusal("# " + std::string(5000, 'x') + "\n")); },
     "VX27.INS cannot be read", {"VX27.INS"}},
    {"NoConnection", [] { return Of(Address("TCPIP::10.0.0.5::5025::SOCKET")); },
     "no connection to TCPIP::10.0.0.5::5025::SOCKET", {}},
    {"GpibAdapterSilent", [] { return Of(Address("GPIB::14 on COM2")); }, "the GPIB adapter on COM2 takes nothing",
     {"GPIB", "COM2"}},
    {"NoAnswerToIdentify", [] { return Of(SessionFault({}, Identify)); }, "no answer to *IDN? in 3000 ms",
     {"*IDN?", "3000"}},
    {"ConnectionDropped", [] { return Of(SessionFault({"DROP"}, Identify)); }, "the test set's connection dropped", {}},
    {"UnknownTestSet", [] { return Of(SessionFault({"ACME,\x1b[2J,1"}, Identify)); },
     "no instrument definition for \"ACME,.[2J,1\"", {"ACME,.[2J,1"}},
    {"ErrorQueueGarbage", [] { return Of(SessionFault({kIdentity, "garbage"}, Identify)); },
     "the error queue answered \"garbage\"", {"garbage"}},
    {"ErrorAfterIdentify", [] { return Of(SessionFault({kIdentity, "-113,\"Undefined header\""}, Identify)); },
     "after *IDN? the test set reports -113,\"Undefined header\"", {"*IDN?", "-113,\"Undefined header\""}, true},
    {"ErrorAfterReadings",
     [] {
       // The answers are used up in order: the identity for *IDN?, "No error" for the check that
       // ends Identify, and -200 for the separate CheckErrors. That is why the sentence says
       // "after the readings" and not "after *IDN?".
       return Of(SessionFault({kIdentity, "0,\"No error\"", "-200,\"Execution error\""}, [](InstrumentSession& s) {
         Identify(s);
         s.CheckErrors();
       }));
     },
     "after the readings the test set reports -200,\"Execution error\"", {"-200,\"Execution error\""}, true},
    {"ReadBeforeIdentified",
     [] {
       // The script is empty, so asking the link would time out. The expected sentence shows that
       // the reading is refused for want of identification instead.
       return Of(SessionFault({}, [](InstrumentSession& s) {
         double hz = 0;
         s.ReadDeviation(hz);
       }));
     },
     "the test set is not identified", {}},
    {"NoSuchSetting",
     [] {
       // Identify succeeds with these two answers, so the fault told can only come from the
       // setting.
       return Of(SessionFault({kIdentity, "0,\"No error\""}, [](InstrumentSession& s) {
         Identify(s);
         s.SetGenerator(true);
       }));
     },
     "the test set's definition has no such setting", {}},
    {"WattsForADeviation",
     [] {
       // The third answer goes to the deviation query. It is a number with a unit that does not
       // suit a deviation, and the sentence has to quote both the command and the answer.
       return Of(SessionFault({kIdentity, "0,\"No error\"", "12 W"}, [](InstrumentSession& s) {
         Identify(s);
         double hz = 0;
         s.ReadDeviation(hz);
       }));
     },
     "MEAS:AFR:FM? answered \"12 W\"", {"MEAS:AFR:FM?", "12 W"}},
};

// Words a language shares with English.
const std::set<std::string> kSameInBoth[] = {
    {}, {"error", "no", "a", "socket", "ms"}, {"a", "date", "socket", "ms"}};

class InstrumentWordsTest : public HeadlessTest, public ::testing::WithParamInterface<Case> {
 protected:
  // Made in the constructor so that the directory is there before SetUp and before a case writes
  // its file.
  InstrumentWordsTest() { dir_ = std::make_unique<ScratchDir>(); }
  void SetUp() override {
    // Set ahead of the base SetUp, so that the base class already sees it when it prepares the
    // test.
    realDisk_ = true;
    HeadlessTest::SetUp();
  }
};

bool Printable(const std::string& text) {
  for (const char c : text) {
    // The cast matters where char is signed: a byte such as 0xC3 would be negative and count as
    // below 0x20. Bytes from 0x80 up pass, as letters outside ASCII need them.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  }
  return true;
}

TEST_P(InstrumentWordsTest, EnglishAsBeforeEveryLanguageInItsOwnWordsWithinTheStatusLine) {
  const Case& c = GetParam();
  // Runs the bad input a single time, before any language is set, so the loop words the same fault
  // in each language.
  const Told told = c.told();
  EXPECT_EQ(told.sentence(ReasonFor::Record), c.english);
  for (int language = 1; language <= kLanguageCount; ++language) {
    SCOPED_TRACE(language);
    SetLanguage(static_cast<uint16_t>(language));
    const std::string sentence = told.sentence(ReasonFor::Terminal);
    const std::string words = told.words(kReasonWordsWidth);
    // Asked again after SetLanguage, because the text for the record must not follow the language
    // on the screen.
    EXPECT_EQ(told.sentence(ReasonFor::Record), c.english) << "the record keeps English";
    EXPECT_TRUE(Printable(sentence)) << sentence;
    EXPECT_TRUE(Printable(words)) << words;
    EXPECT_FALSE(words.empty());
    EXPECT_LE(words.size(), kReasonWordsWidth) << words;
    // The screen's words, the sentence's or the shorter ones, fit whole.
    if (!c.answerCut) {
      // With room for 1000 characters nothing needs cutting, so a longer result here would mean
      // that the status line had lost its end. Cases marked answerCut are let off.
      EXPECT_EQ(told.words(1000), words) << "cut";
    }
    // The data is looked for in the full sentence only, since the shorter words for the screen may
    // leave some of it out.
    for (const std::string& d : c.data) EXPECT_NE(sentence.find(d), std::string::npos) << d << " in " << sentence;
    if (language == 1) {
      EXPECT_EQ(sentence, c.english);
      // Where the sentence fits the status line, it is what the screen shows.
      if (sentence.size() <= kReasonWordsWidth) {
        EXPECT_EQ(words, sentence);
      }
    } else {
      EXPECT_NE(sentence, c.english);
      // Language 2 reads entry 1 of kSameInBoth and language 3 entry 2. A further language needs
      // its own entry there, or this index runs past the array.
      const std::vector<std::string> left = english_left::Left(c.english, sentence, kSameInBoth[language - 1], c.data);
      EXPECT_TRUE(left.empty()) << sentence << ": English left: " << ::testing::PrintToString(left);
      const std::vector<std::string> leftOnScreen = english_left::Left(c.english, words, kSameInBoth[language - 1], c.data);
      EXPECT_TRUE(leftOnScreen.empty()) << words << ": English left: " << ::testing::PrintToString(leftOnScreen);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BadInputs, InstrumentWordsTest, ::testing::ValuesIn(kCases), CaseName());

// A file's syntax refused: the reader's own words come after where, as they
// always have, made printable and cut; the screen names the file alone.
TEST(InstrumentWords, ASyntaxErrorKeepsTheReadersWordsPrintable) {
  // A plain TEST has no fixture to give it a directory, so it makes its own, which also supplies
  // the full path used below.
  ScratchDir dir;
  ScratchDir::WriteFile("BAD.PLAN.TOML", "model = \"VX27\"\nkey = \x1b[31m\n");
  TestPlan plan;
  TomlProblem why;
  // Fatal, unlike the checks below, because they read fields that only a refused load fills in.
  ASSERT_FALSE(LoadTestPlan(dir.path() + "/BAD.PLAN.TOML", plan, why));
  EXPECT_EQ(why.fault, TomlFault::Syntax);
  EXPECT_EQ(why.line, 2);
  const std::string sentence = TomlProblemSentence(why, ReasonFor::Record);
  EXPECT_TRUE(sentence.starts_with(dir.path() + "/BAD.PLAN.TOML:2: ")) << sentence;
  EXPECT_TRUE(Printable(sentence)) << sentence;
  // The sentence above keeps the whole path and the reader's words; the screen drops the directory
  // and says just that the line is not TOML.
  EXPECT_EQ(TomlProblemWords(why), "BAD.PLAN.TOML:2: not TOML");
  // Replaces the reader's words with 1000 characters, so a sentence under 200 proves that the
  // detail is cut.
  why.detail = std::string(1000, 'y');
  EXPECT_LT(TomlProblemSentence(why).size(), 200u);
}

// The test set's answer and the definitions' commands are outside text: no
// control byte reaches a terminal, and a command of any length is cut.
TEST(InstrumentWords, OutsideTextInASessionFaultIsPrintableAndCut) {
  // Filled in by hand, so that one problem carries a control byte and too much length in both its
  // command and its answer.
  InstrumentProblem p;
  p.fault = InstrumentFault::Garbage;
  p.cause = FaultCause::NotAReading;
  p.command = kVeryLongCommand + "\x1b]0;owned\x07";
  // The literal is split because a hex escape takes every hex digit that follows: "\x9b31m" would
  // be read as the single escape 9b31.
  p.answer = "\x9b" "31m" + std::string(600, 'z');
  for (int language = 1; language <= kLanguageCount; ++language) {
    gConfig.Language = static_cast<uint16_t>(language);
    const std::string sentence = InstrumentProblemSentence(p);
    EXPECT_TRUE(Printable(sentence)) << sentence;
    // Printable lets 0x9B pass, as it is above 0x20, so this control byte has to be looked for by
    // itself.
    EXPECT_EQ(sentence.find('\x9b'), std::string::npos);
    EXPECT_LT(sentence.size(), 200u) << sentence;
    EXPECT_LE(InstrumentProblemWords(p).size(), kReasonWordsWidth);
  }
  // The language is a global and no fixture puts it back here, so later tests would otherwise run
  // in the last language.
  gConfig = ConfigRecord{};
}

// A path's letters reach a terminal as they are, and the screen (PC codes)
// as '?', as do a control's bytes.
TEST(InstrumentWords, APathKeepsItsLettersOnATerminalOnly) {
  TomlProblem p = ProblemOf(TomlFault::Unreadable, "/home/jos\xC3\xA9/\x1b[2JVX27.INS");
  EXPECT_EQ(TomlProblemSentence(p), "/home/jos\xC3\xA9/?[2JVX27.INS cannot be read");
  // The screen's words start after the last slash, so the directory with its accented letter is
  // gone and only the escape byte has to become '?'.
  EXPECT_EQ(TomlProblemWords(p), "?[2JVX27.INS cannot be read");
  p.file = "jos\xC3\xA9.INS";
  // The accented letter is the two bytes C3 A9 in UTF-8, and each becomes its own '?'.
  EXPECT_EQ(TomlProblemWords(p), "jos??.INS cannot be read");
}

}  // namespace
