// vxlink --help in each language: English as it always was, the others with
// no English words left but the names of commands and options, and the
// words of each section starting in one column, counted in letters.
#include "usage_text.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <vector>

#include "english_left.h"
#include "files/configuration.h"
#include "files/texts.h"

namespace {

constexpr char kEnglish[] =
    "Usage: vxlink [--port DEVICE] [--speed 1200|9600] [--trace] [--force-serial] COMMAND\n"
    "\n"
    "Commands:\n"
    "  identify             the radio's identity block, decoded\n"
    "  read ADDRESS COUNT   COUNT bytes of radio memory from ADDRESS (hexadecimal) as a hex dump\n"
    "  dump FILE            the identity, alignment and band-limit blocks with their checksums, into FILE\n"
    "  ports                the serial devices of this machine\n"
    "  restore FILE         an archived block and its checksum back into the radio it came\n"
    "                       from, read back to verify; what the radio held is archived first\n"
    "  history [SERIAL]     the visits and changes in the service record, of one radio or all\n"
    "  report SERIAL [VISIT]  the job sheet of the radio's last visit that did something\n"
    "                       (or of VISIT, or with --since of every one from that day on)\n"
    "  sync                 this bench's record sent on to the shop record now; what still waits\n"
    "  align low-port|rssi|battery|all\n"
    "                       the automatic alignment against a test set: one line per\n"
    "                       measurement, then PASS or FAIL (exit 0 only on PASS, 5 on FAIL)\n"
    "  test                 the bench test against a test set (measures, writes no alignment)\n"
    "\n"
    "Options:\n"
    "  --port DEVICE   the serial device of the interface box (default /dev/ttyS0)\n"
    "  --speed BPS     1200 (default) or 9600 bits per second\n"
    "  --trace         every packet on standard error as it crosses the line, with its time\n"
    "  --force-serial  restore an archive into a radio with another serial number\n"
    "  --record FILE   the service record (default VXTOOL.DB in the configured archive path)\n"
    "  --local         history and report from this bench's own record, not the shop record\n"
    "  --since DATE    history and report from this day on (YYYY-MM-DD)\n"
    "  --until DATE    history and report up to this day (YYYY-MM-DD)\n"
    "  --json, --csv   history and report for other programs instead of text\n"
    "  --printer PATH  report: the job sheet to this printer device or file (appended)\n"
    "  --instrument ADDRESS  align, test: the test set, e.g. TCPIP::10.0.0.5::5025::SOCKET,\n"
    "                  TCPIP::10.0.0.5::inst0 or GPIB::14 on COM2 (default: the one set in PC CONFIG)\n"
    "  --plan FILE     align, test: the test plan (default: the model's, e.g. VX27.PLAN.TOML)\n"
    "  --target KHZ --tolerance KHZ  align: the low-port deviation aimed at, overriding the plan\n"
    "  --gpib-port DEVICE  the serial GPIB adapter's device (COM2)\n"
    "A serial number with bytes that cannot be typed is given with \\xNN escapes.\n"
    "  --help, --version\n"
    "\n"
    "vxlink writes to a radio's memory only in restore and align.\n";

std::string HelpIn(int language) {
  SetLanguage(static_cast<uint16_t>(language));
  std::string text = UsageText();
  SetLanguage(1);
  return text;
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

size_t Letters(const std::string& utf8) {
  size_t n = 0;
  for (const char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// Where a command's or option's words start, in letters: after the first
// run of two blanks past the name, or the indent of a line that goes on;
// 0 for a line with no words after its name or none at all.
size_t WordsColumn(const std::string& line) {
  if (line.rfind("   ", 0) == 0) return Letters(line.substr(0, line.find_first_not_of(' ')));
  if (line.rfind("  ", 0) != 0) return 0;
  const size_t gap = line.find("  ", 2);
  if (gap == std::string::npos) return 0;
  return Letters(line.substr(0, line.find_first_not_of(' ', gap)));
}

// The options a text names, the command each line of commands begins with,
// and the test set addresses it gives for examples.
std::multiset<std::string> NamesOf(const std::string& text) {
  static const std::regex kName(R"(--[a-z-]+|\n  [a-z]+|[A-Z]+::[^ ,]+( on COM[12])?)");
  std::multiset<std::string> names;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kName); it != std::sregex_iterator(); ++it) {
    names.insert(it->str());
  }
  return names;
}

TEST(UsageText, EnglishAsItWas) { EXPECT_EQ(HelpIn(1), kEnglish); }

class UsageInLanguage : public ::testing::TestWithParam<int> {};

TEST_P(UsageInLanguage, NoEnglishLeftButTheNames) {
  const std::string help = HelpIn(GetParam());
  EXPECT_NE(help, kEnglish);
  for (const std::string& line : LinesOf(help)) {
    EXPECT_EQ(english_left::NotInTables(line, GetParam(), {"identify"}), std::vector<std::string>{}) << line;
  }
}

// A translation may not lose, add or rename an option, a command or an
// address it names.
TEST_P(UsageInLanguage, NamesTheOptionsAndCommandsEnglishNames) {
  const std::multiset<std::string> english = NamesOf(kEnglish);
  for (const char* name : {"--port", "--gpib-port", "\n  restore", "\n  align", "GPIB::14 on COM2"}) {
    EXPECT_NE(english.count(name), 0u) << name;
  }
  EXPECT_EQ(NamesOf(HelpIn(GetParam())), english);
}

// Line for line, the words start in the section's column where they do in
// English; a line whose name is longer than that column in English may
// start further on in any language.
TEST_P(UsageInLanguage, WordsLineUpWhereTheyDoInEnglish) {
  const std::vector<std::string> english = LinesOf(kEnglish), lines = LinesOf(HelpIn(GetParam()));
  ASSERT_EQ(lines.size(), english.size());
  size_t section = 0;
  std::vector<size_t> column(2, 0);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (english[i] == "Options:") section = 1;
    const size_t englishAt = WordsColumn(english[i]), at = WordsColumn(lines[i]);
    EXPECT_EQ(at == 0, englishAt == 0) << lines[i];
    if (englishAt != (section == 0 ? 23u : 18u)) continue;
    if (column[section] == 0) column[section] = at;
    EXPECT_EQ(at, column[section]) << lines[i];
  }
  EXPECT_GE(column[0], 23u);
  EXPECT_GE(column[1], 18u);
}

INSTANTIATE_TEST_SUITE_P(Languages, UsageInLanguage, ::testing::Range(2, kLanguageCount + 1),
                         [](const ::testing::TestParamInfo<int>& p) { return "language" + std::to_string(p.param); });

}  // namespace
