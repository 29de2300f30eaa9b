// The shipped help files as the viewer reads them in each language: a
// language with a help file of its own shows every topic of the English help
// from it, page by page and with no notice, and quotes the screens as they
// read in that language; a language without one shows the English help and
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

// Runs of blanks as one, none at either end: a quote the help wraps over
// two lines, or a text with two blanks after a full stop, compares whole.
std::string Collapsed(std::string_view text) {
  std::string s;
  for (const char c : text) {
    if (c != ' ' || (!s.empty() && s.back() != ' ')) s += c;
  }
  if (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The texts the help quotes: each "..." of a topic's text, its lines joined,
// cut at " / " where it quotes two lines of the status or prompt.
std::vector<std::string> QuotedParts(const std::string& file) {
  std::vector<std::string> parts;
  for (long topic : TopicsOf(file)) {
    std::string text;
    for (const std::vector<std::string>& page : PagesOf(file, topic)) {
      for (const std::string& line : page) text += line + " ";
    }
    for (size_t open = text.find('"'); open != std::string::npos; open = text.find('"', open + 1)) {
      const size_t close = text.find('"', open + 1);
      if (close == std::string::npos) break;
      const std::string quote = Collapsed(std::string_view(text).substr(open + 1, close - open - 1));
      for (size_t from = 0;;) {
        const size_t cut = quote.find(" / ", from);
        parts.push_back(quote.substr(from, cut - from));
        if (cut == std::string::npos) break;
        from = cut + 3;
      }
      open = close;
    }
  }
  return parts;
}

// A text of the language's tables holds part, or part runs from the end of
// one text into the start of another (two lines of one box).
bool ScreenSays(int language, const std::string& part) {
  std::vector<std::string> texts;
  for (size_t id = 0; id < kTextCount; ++id) texts.push_back(Collapsed(kTexts[language - 1][id]));
  for (const std::string& t : texts) {
    if (t.find(part) != std::string::npos) return true;
  }
  auto endsWith = [](const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
  };
  for (size_t blank = part.find(' '); blank != std::string::npos; blank = part.find(' ', blank + 1)) {
    const std::string head = part.substr(0, blank), tail = part.substr(blank + 1);
    bool headEnds = false, tailStarts = false;
    for (const std::string& t : texts) {
      headEnds = headEnds || endsWith(t, head);
      tailStarts = tailStarts || t.compare(0, tail.size(), tail) == 0;
    }
    if (headEnds && tailStarts) return true;
  }
  return false;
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
    EXPECT_TRUE(Help(HelpTopicNumber{static_cast<int>(topic)}));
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

// What the help quotes from the screens is what they show in its language,
// so that a technician finds the message the help speaks of. Figures and
// device paths are examples, not texts; the "dialout" group and the
// "INVALID" model are the system's and the radio's names.
TEST_F(LanguageHelpTest, QuotesWhatTheScreensSayInItsLanguage) {
  for (int language = kEnglish + 1; language <= static_cast<int>(kTextLanguageCount); ++language) {
    if (!HasOwnHelp("VX27", language)) continue;
    SCOPED_TRACE(OwnHelpName("VX27", language));
    for (const std::string& part : QuotedParts(Shipped(OwnHelpName("VX27", language)))) {
      if (part.find_first_of("0123456789") != std::string::npos || part == "dialout" || part == "INVALID") continue;
      EXPECT_TRUE(ScreenSays(language, part)) << "\"" << part << "\"";
    }
  }
}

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
