// The job sheet and the history in each language of the tables: English as
// it always was, byte for byte; Spanish and French with no English word left
// but the record's own data; the columns of each language in line, counted in
// characters on a UTF-8 terminal; JSON and CSV the same in every language.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/block_fields.h"
#include "core/report_words.h"
#include "files/configuration.h"
#include "files/pc_letters.h"
#include "files/texts.h"
#include "job_sheet_visits.h"
#include "record/record_report.h"

namespace {

struct InLanguage {
  explicit InLanguage(int language) { gConfig.Language = static_cast<uint16_t>(language); }
  ~InLanguage() { gConfig = ConfigRecord{}; }
};

// Every text form the record's reports make, as the golden file holds them.
std::string TextForms(const std::vector<VisitRecord>& visits) {
  std::string out;
  for (const VisitRecord& v : visits) {
    out += FormatJobSheet(v, ReportFormat::Text, ChangedBlockFields, ReportWords) + "=====\n";
  }
  for (const bool sheets : {false, true}) {
    HistoryWriter writer(ReportFormat::Text, [&out](const std::string& t) { out += t; }, ChangedBlockFields, sheets,
                         ReportWords);
    for (const VisitRecord& v : visits) writer.Add(v);
    writer.Finish();
    out += "=====\n";
  }
  HistoryWriter none(ReportFormat::Text, [&out](const std::string& t) { out += t; });
  none.Finish();
  return out + "=====\n";
}

std::string MachineForms(const VisitRecord& visit) {
  std::string out;
  for (const ReportFormat f : {ReportFormat::Json, ReportFormat::Csv}) {
    out += FormatJobSheet(visit, f, ChangedBlockFields, ReportWords) + "=====\n";
  }
  return out;
}

std::string FormsIn(int language) {
  const InLanguage in(language);
  return TextForms(JobSheetVisits());
}

TEST(JobSheetEnglish, IsTheTextItAlwaysWasByteForByte) {
  std::ifstream golden(std::string(VX_SOURCE_DIR) + "/tests/record/job_sheet_en.golden", std::ios::binary);
  std::stringstream expected;
  expected << golden.rdbuf();
  ASSERT_FALSE(expected.str().empty());
  const InLanguage in(kEnglishLanguage);
  EXPECT_EQ(TextForms(JobSheetVisits()) + MachineForms(JobSheetVisits()[0]), expected.str());
}

struct Translation {
  int language;
  const char* name;
  // Words both languages spell alike, and the units' symbols.
  std::set<std::string> alike;
};

void PrintTo(const Translation& t, std::ostream* os) { *os << t.name; }

class JobSheetTranslated : public ::testing::TestWithParam<Translation> {};

// The record's own texts, which no table translates (what was aligned and
// its unit have the alignment screens' words): the longest first, so that a
// text holding another goes whole.
std::vector<std::string> DataTexts() {
  std::set<std::string> data;
  for (const VisitRecord& r : JobSheetVisits()) {
    for (const std::string& s : {r.visit.modelNumber, r.visit.modelDescription, r.visit.program,
                                 r.visit.programVersion, r.visit.host, r.visit.login, EscapedSerial(r.visit.serial)}) {
      data.insert(s);
    }
    for (const WriteRow& w : r.writes) data.insert(w.archive);
    for (const ArchiveRow& a : r.archives) data.insert({a.file, a.sha256});
    for (const RestoreRow& x : r.restores) data.insert({x.file, x.outcome});
    for (const AlignmentRow& a : r.alignments) data.insert({a.outcome, a.instrument});
  }
  data.erase("");
  std::vector<std::string> texts(data.begin(), data.end());
  std::sort(texts.begin(), texts.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  return texts;
}

// The words of the text once the record's data is taken out, in lower case;
// hexadecimal in capitals (bytes, addresses) is data too.
std::set<std::string> TableWords(std::string text) {
  for (const std::string& d : DataTexts()) {
    for (size_t at; (at = text.find(d)) != std::string::npos;) text.replace(at, d.size(), " ");
  }
  std::set<std::string> words;
  std::string word;
  const auto take = [&] {
    const bool hex = word.find_first_not_of("0123456789ABCDEF") == std::string::npos;
    if (!hex) {
      std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return std::tolower(c); });
      words.insert(word);
    }
    word.clear();
  };
  for (const unsigned char c : text) {
    if (std::isalnum(c) || c >= 0x80) {
      word += static_cast<char>(c);
    } else if (!word.empty()) {
      take();
    }
  }
  if (!word.empty()) take();
  return words;
}

TEST_P(JobSheetTranslated, LeavesNoEnglishWordButTheRecordsData) {
  const std::set<std::string> english = TableWords(FormsIn(kEnglishLanguage));
  const std::string translated = pc_letters::PcToUtf8(FormsIn(GetParam().language));
  for (const std::string& word : TableWords(translated)) {
    if (GetParam().alike.count(word) == 0) {
      EXPECT_EQ(english.count(word), 0u) << word << " in\n" << translated;
    }
  }
}

TEST_P(JobSheetTranslated, GivesOtherProgramsTheSameJsonAndCsv) {
  const std::string english = [] {
    const InLanguage in(kEnglishLanguage);
    return MachineForms(JobSheetVisits()[0]);
  }();
  const InLanguage in(GetParam().language);
  EXPECT_EQ(MachineForms(JobSheetVisits()[0]), english);
}

INSTANTIATE_TEST_SUITE_P(Languages, JobSheetTranslated,
                         ::testing::Values(Translation{2, "Spanish", {"no", "radio", "rf", "s", "sha256", "khz", "mhz", "w"}},
                                           Translation{3,
                                                       "French",
                                                       {"archive", "code", "modulation", "port", "radio", "rf", "signal",
                                                        "test", "s", "sha256", "khz", "mhz", "w"}}),
                         [](const ::testing::TestParamInfo<Translation>& p) { return std::string(p.param.name); });

// What the record holds came from elsewhere: where its words are put in the
// language, the rest of it still reaches no terminal or printer as control.
TEST_P(JobSheetTranslated, KeepsControlBytesOfTheRecordOffTheSheet) {
  AlignmentRow a = LowPortAlignment();
  a.outcome = "\x1B[2J\x07; value found restored";
  a.unit = "k\x9BHz";
  const InLanguage in(GetParam().language);
  const std::string text = FormatAlignmentReport(a, ReportWords);
  EXPECT_NE(text.find(SayIn(GetParam().language, TextId::align_words_value_found_restored)), std::string::npos) << text;
  for (const char c : text) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c) << " in " << text;
  EXPECT_EQ(text.find('\x9B'), std::string::npos) << text;
}

// Characters from the start of the line to at, as a UTF-8 terminal counts them.
int ColumnAt(const std::string& utf8, size_t at) {
  const size_t begin = utf8.rfind('\n', at) + 1;
  return static_cast<int>(std::count_if(utf8.begin() + static_cast<std::ptrdiff_t>(begin),
                                        utf8.begin() + static_cast<std::ptrdiff_t>(at),
                                        [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The column of the needle; -1 when no line holds it.
int ColumnOf(const std::string& utf8, const std::string& needle) {
  const size_t at = utf8.find(needle);
  return at == std::string::npos ? -1 : ColumnAt(utf8, at);
}

// The column of the first digit of the line that first holds the needle.
int FirstDigitColumn(const std::string& utf8, const std::string& needle) {
  const size_t at = utf8.find(needle);
  return at == std::string::npos ? -1 : ColumnAt(utf8, utf8.find_first_of("0123456789", utf8.rfind('\n', at) + 1));
}

class JobSheetColumns : public ::testing::TestWithParam<int> {};

// Labels of one column end in one place whatever their length in the
// language: the block read and the block written, the bytes before and
// after, the value found and the value left.
TEST_P(JobSheetColumns, LineUpInEveryLanguage) {
  const InLanguage in(GetParam());
  const std::string sheet =
      pc_letters::PcToUtf8(FormatJobSheet(JobSheetVisits()[0], ReportFormat::Text, ChangedBlockFields, ReportWords));
  EXPECT_GT(ColumnOf(sheet, "1234 ("), 0) << sheet;
  EXPECT_EQ(ColumnOf(sheet, "1234 ("), ColumnOf(sheet, "5678 (")) << sheet;
  EXPECT_GT(ColumnOf(sheet, "AB AC AD"), 0) << sheet;
  EXPECT_EQ(ColumnOf(sheet, "AB AC AD"), ColumnOf(sheet, "CD AC AD")) << sheet;
  EXPECT_EQ(ColumnOf(sheet, "01 02\n"), ColumnOf(sheet, "03 04\n")) << sheet;
  EXPECT_GT(FirstDigitColumn(sheet, "2.78"), 0) << sheet;
  EXPECT_EQ(FirstDigitColumn(sheet, "2.78"), FirstDigitColumn(sheet, "3.01")) << sheet;
}

INSTANTIATE_TEST_SUITE_P(Languages, JobSheetColumns, ::testing::Values(1, 2, 3));

}  // namespace
