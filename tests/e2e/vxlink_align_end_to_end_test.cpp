// vxlink align as a shop's script runs it: against radiosim's radio and its
// test set, one line per measurement, PASS or FAIL last, exit 0 only on
// PASS, and the radio left de-keyed with the value found after a fault.
#include <fstream>
#include <sstream>
#include <string>

#include "case_names.h"
#include "end_to_end.h"
#include "english_left.h"
#include "files/configuration.h"
#include "files/texts.h"

namespace {

struct AlignCase {
  const char* name;
  std::vector<std::string> bench;  // radiosim's bench options
  int status;
  const char* last;                // part of the last line
  const char* maxKeyedS = "";      // the plan's keyed-time cap; "" for the model's
};
void PrintTo(const AlignCase& c, std::ostream* os) { *os << c.name; }

class VxlinkAlignTest : public ::testing::TestWithParam<AlignCase> {};

std::string LastLine(const std::string& text) {
  const size_t end = text.find_last_not_of('\n');
  if (end == std::string::npos) return "";
  const size_t start = text.rfind('\n', end) + 1;  // npos + 1 is 0
  return text.substr(start, end - start + 1);
}

TEST_P(VxlinkAlignTest, OneLineAMeasurementAndTheOutcomeLast) {
  const AlignCase& c = GetParam();
  EndToEnd e;
  for (const char* f : {"VX27.PLAN.TOML", "INSTRUMENTS.TOML"}) {
    std::filesystem::copy_file(std::filesystem::path(VX_BINARY_DIR) / "data" / f, e.Folder() / f);
  }
  if (*c.maxKeyedS) {
    std::ifstream in(e.Folder() / "VX27.PLAN.TOML");
    std::stringstream plan;
    plan << in.rdbuf();
    std::string text = plan.str();
    const size_t at = text.find("max_keyed_s = 30");
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, 16, std::string("max_keyed_s = ") + c.maxKeyedS);
    std::ofstream(e.Folder() / "VX27.PLAN.TOML", std::ios::trunc) << text;
  }
  std::vector<std::string> options = {"--bench", "0"};
  options.insert(options.end(), c.bench.begin(), c.bench.end());
  ASSERT_TRUE(e.StartRadio(options)) << e.RadioLog();
  ASSERT_TRUE(e.WaitForLog("on TCPIP::")) << e.RadioLog();
  const std::string address = e.TestSetAddress();
  std::string out, err;
  const int status = e.CommandInFolder({std::string(VX_BINARY_DIR) + "/tools/vxlink/vxlink", "--port", e.RadioLine(),
                                        "align", "low-port", "--instrument", address},
                                       out, err);
  EXPECT_EQ(status, c.status) << out << err;
  EXPECT_NE(out.find("low-port pass 1/8: value 18"), std::string::npos) << out << err;
  EXPECT_NE(LastLine(out).find(c.last), std::string::npos) << out << err;
  ASSERT_TRUE(e.StopRadio());
  EXPECT_NE(e.RadioLog().find("radio left with the transmitter off"), std::string::npos) << e.RadioLog();
}

INSTANTIATE_TEST_SUITE_P(
    Benches, VxlinkAlignTest,
    ::testing::Values(AlignCase{"Aligned", {}, 0, "PASS low-port modulation: value"},
                      AlignCase{"DroppedMidway", {"--bench-fault", "drop@4"}, 5, "dropped; value found restored; the radio holds 18"},
                      AlignCase{"CannotReach", {"--bench-radio", "0.03,0.5"}, 5, "reaches the target; value found restored; the radio holds 18"},
                      AlignCase{"KeyedCapOfASecond", {}, 5, "keyed-time cap reached outside tolerance; the radio holds 18", "1"}),
    CaseName());

// vxlink's command against radiosim's radio and its test set (bench gives
// radiosim's options), in a folder with the test set definitions and the
// shipped plan, or the plan keyed on frequencies (a TOML list) where they
// are given: vxlink's exit status; -1 when radiosim's test set did not start.
int RunAgainstBench(EndToEnd& e, const std::vector<std::string>& command, const std::vector<std::string>& bench,
                    const char* frequencies, std::string& out, std::string& err) {
  std::filesystem::copy_file(std::filesystem::path(VX_BINARY_DIR) / "data" / "INSTRUMENTS.TOML",
                             e.Folder() / "INSTRUMENTS.TOML");
  if (*frequencies) {
    e.WritePlanKeyedOn(frequencies);
  } else {
    std::filesystem::copy_file(std::filesystem::path(VX_BINARY_DIR) / "data" / "VX27.PLAN.TOML",
                               e.Folder() / "VX27.PLAN.TOML");
  }
  std::vector<std::string> options = {"--bench", "0"};
  options.insert(options.end(), bench.begin(), bench.end());
  if (!e.StartRadio(options) || !e.WaitForLog("on TCPIP::")) return -1;
  std::vector<std::string> argv = {std::string(VX_BINARY_DIR) + "/tools/vxlink/vxlink", "--port", e.RadioLine()};
  argv.insert(argv.end(), command.begin(), command.end());
  argv.insert(argv.end(), {"--instrument", e.TestSetAddress()});
  return e.CommandInFolder(argv, out, err);
}

struct CommandCase {
  const char* name;
  std::vector<std::string> command;  // after --port and before --instrument
  std::vector<std::string> bench;
  const char* frequencies;  // the plan's, a TOML list; "" for the model's
  int status;
  const char* seen;  // part of the output
  const char* last;
};
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class VxlinkCommandTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(VxlinkCommandTest, AlignAllAndTheBenchTestEndInTheirOutcomeAndExitCode) {
  const CommandCase& c = GetParam();
  EndToEnd e;
  std::string out, err;
  EXPECT_EQ(RunAgainstBench(e, c.command, c.bench, c.frequencies, out, err), c.status) << out << err << e.RadioLog();
  EXPECT_NE(out.find(c.seen), std::string::npos) << out << err;
  EXPECT_NE(LastLine(out).find(c.last), std::string::npos) << out << err;
  ASSERT_TRUE(e.StopRadio());
  EXPECT_NE(e.RadioLog().find("radio left with the transmitter off"), std::string::npos) << e.RadioLog();
}

INSTANTIATE_TEST_SUITE_P(
    Commands, VxlinkCommandTest,
    ::testing::Values(
        CommandCase{"AlignAll", {"align", "all"}, {}, "", 0, "PASS receive signal strength",
                    "PASS battery threshold alkaline transmit"},
        CommandCase{"AlignAllStopsAtTheLowPort", {"align", "all"}, {"--bench-radio", "0.03,0.5"}, "", 5,
                    "low-port pass 1/8", "FAIL low-port modulation"},
        CommandCase{"BatteryFromTheSupply", {"align", "battery"}, {"--bench-dialect", "viavi8800"}, "", 0,
                    "its warning checked", "PASS battery threshold alkaline transmit"},
        CommandCase{"BatteryWithAStuckSupply", {"align", "battery"},
                    {"--bench-dialect", "viavi8800", "--bench-fault", "supply-stuck"}, "", 5,
                    "the radio's low-battery warning is off at 8.45 V", "FAIL battery threshold alkaline transmit"},
        CommandCase{"BenchTest", {"test"}, {}, "", 0, "469.900 MHz  RF power", "PASS bench test: 26 measurements"},
        CommandCase{"BenchTestLowDeviation", {"test"}, {"--bench-radio", "0.05,0.5"}, "[420.1]", 5,
                    "420.100 MHz  FM deviation", "FAIL bench test"},
        CommandCase{"BenchTestDropped", {"test"}, {"--bench-fault", "drop@4"}, "[420.1, 450.1]", 5,
                    "420.100 MHz  FM deviation", "FAIL bench test: the test set's connection dropped"}),
    CaseName());

// vxlink align and test at a Spanish or French bench: every line in the
// configured language, no English words left but names and the test set's
// own answers, the same exit codes and the language's PASS or FAIL last;
// the service record keeps the outcome in English.
struct LanguageCase {
  const char* name;
  std::vector<std::string> command;  // after --port and before --instrument
  std::vector<std::string> bench;
  const char* frequencies;  // the plan's, a TOML list; "" for the model's
  int status;
  const char* recorded;  // part of the record's outcome
  int language;
};
void PrintTo(const LanguageCase& c, std::ostream* os) { *os << c.name << "_language" << c.language; }

class VxlinkLanguageTest : public ::testing::TestWithParam<LanguageCase> {};

void WriteLanguage(const EndToEnd& e, int language) {
  std::string config(211, '\0');
  config[209] = static_cast<char>(language);
  std::ofstream(e.Folder() / "VX27.CFG", std::ios::binary) << config;
}

std::string WordIn(int language, TextId id) {
  SetLanguage(static_cast<uint16_t>(language));
  std::string word = SayUtf8(id);
  SetLanguage(1);
  return word;
}

TEST_P(VxlinkLanguageTest, EveryLineInTheConfiguredLanguage) {
  const LanguageCase& c = GetParam();
  EndToEnd e;
  WriteLanguage(e, c.language);
  std::string out, err;
  EXPECT_EQ(RunAgainstBench(e, c.command, c.bench, c.frequencies, out, err), c.status) << out << err << e.RadioLog();
  const std::vector<std::string> testSets = {"Hewlett", "Packard", "family", "VIAVI", "Viavi", "Solutions"};
  EXPECT_EQ(english_left::NotInTables(out + err, c.language, testSets), std::vector<std::string>{}) << out << err;
  const TextId verdict = c.status == 0 ? TextId::vxlink_align_pass : TextId::vxlink_align_fail;
  EXPECT_EQ(LastLine(out).rfind(WordIn(c.language, verdict) + " ", 0), 0u) << out;
  std::string record;
  EXPECT_EQ(e.CommandInFolder({std::string(VX_BINARY_DIR) + "/tools/vxlink/vxlink", "--local", "history", "--json"},
                              record, err), 0) << err;
  EXPECT_NE(record.find(c.recorded), std::string::npos) << record;
  ASSERT_TRUE(e.StopRadio());
  EXPECT_NE(e.RadioLog().find("radio left with the transmitter off"), std::string::npos) << e.RadioLog();
}

std::vector<LanguageCase> LanguageCases() {
  std::vector<LanguageCase> cases;
  for (int language = 2; language <= kLanguageCount; ++language) {
    cases.push_back({"AlignAll", {"align", "all"}, {}, "", 0, "\"outcome\":\"within tolerance\"", language});
    cases.push_back({"LowPortOutOfReach", {"align", "low-port"}, {"--bench-radio", "0.03,0.5"}, "", 5,
                     "to 31 reaches the target; value found restored\"", language});
    cases.push_back({"BatteryWithAStuckSupply", {"align", "battery"},
                     {"--bench-dialect", "viavi8800", "--bench-fault", "supply-stuck"}, "", 5,
                     "\"outcome\":\"the radio's low-battery warning is off at", language});
    cases.push_back({"BenchTestLowDeviation", {"test"}, {"--bench-radio", "0.05,0.5"}, "[420.1]", 5,
                     "\"outcome\":\"outside the plan's limits\"", language});
    cases.push_back({"TestSetDropped", {"align", "low-port"}, {"--bench-fault", "drop@4"}, "", 5,
                     "\"outcome\":\"the test set's connection dropped; value found restored\"", language});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Languages, VxlinkLanguageTest, ::testing::ValuesIn(LanguageCases()), CaseName());

// What vxlink says before any radio: its help, and the error of an
// alignment with no test set set up, in each language.
TEST(VxlinkLanguage, HelpAndUsageErrorsInTheConfiguredLanguage) {
  for (int language = 2; language <= kLanguageCount; ++language) {
    EndToEnd e;
    WriteLanguage(e, language);
    for (const char* f : {"VX27.PLAN.TOML", "INSTRUMENTS.TOML"}) {
      std::filesystem::copy_file(std::filesystem::path(VX_BINARY_DIR) / "data" / f, e.Folder() / f);
    }
    const std::string vxlink = std::string(VX_BINARY_DIR) + "/tools/vxlink/vxlink";
    std::string out, err;
    EXPECT_EQ(e.CommandInFolder({vxlink, "--help"}, out, err), 0) << err;
    EXPECT_EQ(out.rfind(WordIn(language, TextId::vxlink_help_usage).substr(0, 3), 0), 0u) << out;
    EXPECT_EQ(english_left::NotInTables(out + err, language, {"identify"}), std::vector<std::string>{}) << out;
    EXPECT_EQ(e.CommandInFolder({vxlink, "align", "low-port"}, out, err), 2);
    EXPECT_EQ(english_left::NotInTables(err, language), std::vector<std::string>{}) << err;
    EXPECT_NE(err.find(WordIn(language, TextId::vxlink_help_address)), std::string::npos) << err;
  }
}

}  // namespace
