// The shipped help files as the viewer reads them in each language: a
// language with a help file of its own shows every topic of the English help
// from it, with no notice; a language without one shows the English help and
// says so on the first topic of the run only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_names.h"
#include "files/configuration.h"
#include "files/texts.h"
#include "help/help_file.h"
#include "help_viewer_fixture.h"
#include "scratch_dir.h"

namespace {

const char* const kModels[] = {"VX27", "VX29"};
constexpr int kEnglish = 1, kSpanish = 2, kFrench = 3;

std::string Shipped(const std::string& name) {
  return ScratchDir::ReadFile(std::string(VX_BINARY_DIR) + "/data/" + name);
}

// The file the language looks for first: the model's name and its ending.
std::string OwnHelpName(const std::string& model, int language) {
  return model + std::string(SayIn(language, TextId::help_file_end));
}

bool HasOwnHelp(const std::string& model, int language) {
  return OwnHelpName(model, language) != OwnHelpName(model, kEnglish) && !Shipped(OwnHelpName(model, language)).empty();
}

// The topics of a help file's index, in its order.
std::vector<long> TopicsOf(const std::string& file) {
  std::vector<long> topics;
  if (file.size() < static_cast<size_t>(kHelpIndexStart)) return topics;
  const long indexEnd = ParseHelpField(std::string_view(file).substr(0, kHelpIndexStart));
  for (long at = kHelpIndexStart; at + 2 * kHelpIndexRecordSize <= indexEnd; at += kHelpIndexRecordSize) {
    topics.push_back(DecodeHelpIndexRecord(std::string_view(file).substr(static_cast<size_t>(at), kHelpIndexRecordSize)).TopicNumber);
  }
  return topics;
}

std::string TrimmedText(std::string_view text) {
  std::string s(text);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The pages of a topic as the file lays them out: fifteen lines, or fewer
// before a page break; none when the index has no such topic.
std::vector<std::vector<std::string>> PagesOf(const std::string& file, long topic) {
  std::vector<std::vector<std::string>> pages;
  const long indexEnd = ParseHelpField(std::string_view(file).substr(0, kHelpIndexStart));
  for (long at = kHelpIndexStart; at + 2 * kHelpIndexRecordSize <= indexEnd; at += kHelpIndexRecordSize) {
    const HelpIndexRecord r = DecodeHelpIndexRecord(std::string_view(file).substr(static_cast<size_t>(at), kHelpIndexRecordSize));
    if (r.TopicNumber != topic) continue;
    const HelpIndexRecord next = DecodeHelpIndexRecord(
        std::string_view(file).substr(static_cast<size_t>(at + kHelpIndexRecordSize), kHelpIndexRecordSize));
    const std::string text = file.substr(static_cast<size_t>(r.TextOffset), static_cast<size_t>(next.TextOffset - r.TextOffset));
    pages.emplace_back();
    for (size_t start = 0; start < text.size();) {
      const size_t end = text.find("\r\n", start);
      const std::string line = text.substr(start, end - start);
      const bool pageBreak = start > 0 && line.substr(0, 1) == ".";
      start = end == std::string::npos ? text.size() : end + 2;
      if (pages.back().size() == static_cast<size_t>(kHelpPageLines) || pageBreak) pages.emplace_back();
      if (!pageBreak) pages.back().push_back(TrimmedText(line));
    }
    if (pages.back().empty()) pages.pop_back();
  }
  return pages;
}

struct HelpCase {
  const char* model;
  int language;
  long topic;
};
void PrintTo(const HelpCase& c, std::ostream* os) {
  *os << c.model << " language " << c.language << " topic " << c.topic;
}

// Every topic of the English help, in every language that has help of its own.
std::vector<HelpCase> EveryTopicInEveryLanguage() {
  std::vector<HelpCase> cases;
  for (const char* model : kModels) {
    for (int language = kEnglish + 1; language <= static_cast<int>(kTextLanguageCount); ++language) {
      if (!HasOwnHelp(model, language)) continue;
      for (long topic : TopicsOf(Shipped(std::string(model) + ".HLP"))) cases.push_back({model, language, topic});
    }
  }
  return cases;
}

class LanguageHelpTest : public HelpViewerTest {
 protected:
  // The shipped English file and, unless left out, the language's own, in
  // the current directory of a fresh platform.
  void Install(const std::string& model, int language, bool ownFile) {
    TearDown();
    SetUp();
    gModel.ModelInfo.Name = model;
    gConfig.Language = static_cast<uint16_t>(language);
    files_->PutText(model + ".HLP", Shipped(model + ".HLP"));
    if (ownFile) files_->PutText(OwnHelpName(model, language), Shipped(OwnHelpName(model, language)));
  }
  // Help on topic, the keys typed, until it waits for a key; the first row
  // of the work area.
  std::string ShowTopic(long topic, std::string_view keys = "") {
    DrawCallingScreen();
    Keys(keys);
    EXPECT_TRUE(Help(static_cast<int>(topic)));
    return WorkRow(1);
  }
  std::vector<std::string> WorkRows() const {
    std::vector<std::string> rows;
    for (int row = 1; row <= kHelpPageLines; ++row) rows.push_back(WorkRow(row));
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
  }
};

TEST_F(LanguageHelpTest, SpanishAndFrenchShipHelpOfTheirOwnForEveryBuild) {
  for (const char* model : kModels) {
    EXPECT_TRUE(HasOwnHelp(model, kSpanish)) << OwnHelpName(model, kSpanish);
    EXPECT_TRUE(HasOwnHelp(model, kFrench)) << OwnHelpName(model, kFrench);
  }
}

class LanguageHelpTopic : public LanguageHelpTest, public ::testing::WithParamInterface<HelpCase> {};

// Each page shows whole, as the file lays it out (a line that wrapped or a
// page that scrolled would show here), from the language's own file.
TEST_P(LanguageHelpTopic, ShowsEveryPageFromTheLanguagesOwnFileWithoutANotice) {
  const HelpCase& c = GetParam();
  const std::vector<std::vector<std::string>> pages = PagesOf(Shipped(OwnHelpName(c.model, c.language)), c.topic);
  ASSERT_FALSE(pages.empty()) << OwnHelpName(c.model, c.language) << " has no topic " << c.topic;
  std::string keys;
  for (size_t page = 0; page < pages.size(); ++page) {
    SCOPED_TRACE("page " + std::to_string(page + 1));
    Install(c.model, c.language, true);
    ShowTopic(c.topic, keys);
    EXPECT_EQ(WorkRows(), pages[page]);
    EXPECT_EQ(StatusLine(), "");
    keys += "PgDn ";
  }
}

INSTANTIATE_TEST_SUITE_P(Shipped, LanguageHelpTopic, ::testing::ValuesIn(EveryTopicInEveryLanguage()), CaseName());

TEST_F(LanguageHelpTest, ALanguageWithoutItsOwnFileShowsTheEnglishHelpAndSaysSoOnce) {
  for (int language = kEnglish + 1; language <= static_cast<int>(kTextLanguageCount); ++language) {
    SCOPED_TRACE(language);
    Install("VX27", language, false);
    const std::string english = Shipped("VX27.HLP");
    EXPECT_EQ(ShowTopic(kMainMenuHelpTopic), PagesOf(english, kMainMenuHelpTopic).at(0).at(0));
    EXPECT_EQ(StatusLine(), TrimmedText(SayIn(language, TextId::help_in_english_1)));
    Keys("F10");
    EXPECT_FALSE(Help(kMainMenuHelpTopic));
    EXPECT_EQ(ShowTopic(kServiceHelpTopic), PagesOf(english, kServiceHelpTopic).at(0).at(0));
    EXPECT_EQ(StatusLine(), "");
  }
}

}  // namespace
