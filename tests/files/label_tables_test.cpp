/*
 * Checks the label and option-name tables through GetLabel and GetOptionName in languages 1 to 3.
 * The language is not an argument: the lookups follow the global gConfig.Language, so a test sets
 * that field before it asks. English entries are compared word for word, while the other languages
 * are mostly held to layout rules such as equal lengths and unchanged fillers.
 */
#include <gtest/gtest.h>

#include <string>

#include "files/configuration.h"
#include "files/label_tables.h"
#include "files/texts.h"

namespace {

class LabelTables : public ::testing::Test {
 protected:
  // The English test sets no language, so it depends on a fresh ConfigRecord reading as English.
  void SetUp() override { gConfig = ConfigRecord{}; }
  void TearDown() override { gConfig = ConfigRecord{}; }
};

constexpr uint16_t kLanguages[] = {1, 2, 3};

// Pads with spaces to 16 characters, or cuts: "COM1" gets 12 spaces.
std::string Padded(std::string s) {
  s.resize(16, ' ');
  return s;
}

TEST_F(LabelTables, EnglishEntriesAsTheOriginalTool) {
  struct Case { int n; const char* text; };
  const Case labels[] = {{0, "RADIO WIDE CONFIGURATION"}, {14, "      REVERT MODE"}, {56, "MODE "},
                         {130, "Backup "},  {131, "LBX"}, {146, "F2  - RADIO CONFIGURATION: All"},
                         {172, " "},        {173, ""},    {175, "\"ENTRY"}, {177, "NUMBER"}};
  for (const Case& c : labels) EXPECT_EQ(GetLabel(c.n).str(), c.text) << "label " << c.n;

  const Case options[] = {{0, "Monitor"}, {55, ""},      {67, " Pri 1"},           {75, "COM1"},
                          {76, "COM2"},   {96, "Exit Phone"}};
  // Options come back at the full width of 16, labels at their own length: label 173 is empty, but
  // option 55 is 16 spaces.
  for (const Case& c : options) EXPECT_EQ(GetOptionName(c.n).str(), Padded(c.text)) << "option " << c.n;
}

TEST_F(LabelTables, LanguageSelectsTheBlock) {
  struct Case { uint16_t language; const char* languageLabel; const char* name; };
  // Accented letters arrive as PC character codes (n tilde A4, c cedilla 87).
  const Case cases[] = {
      {1, "LANGUAGE", "American English"},
      {2, "IDIOMA", "Espa\xA4ol"},
      {3, "LANGUE", "Fran\x87" "ais"},
      // The file is not range-checked: an unknown language reads English.
      {0, "LANGUAGE", "American English"},
      {kLanguageCount + 1, "LANGUAGE", "American English"},
      {0xFFFF, "LANGUAGE", "American English"},
  };
  for (const Case& c : cases) {
    gConfig.Language = c.language;
    EXPECT_EQ(GetLabel(132).str(), c.languageLabel) << "language " << c.language;
    EXPECT_EQ(PaddedOption(Say(TextId::language_name)).str(), Padded(c.name)) << "language " << c.language;
  }
}

TEST_F(LabelTables, NumbersOutsideTheTablesGiveEmptyTexts) {
  for (const uint16_t language : kLanguages) {
    gConfig.Language = language;
    // kLabelCount is the first number past the end, and 65535 is what -1 becomes in 16 bits.
    for (int n : {-1, kLabelCount, 1000, 65535}) EXPECT_TRUE(GetLabel(n).empty()) << n;
    for (int n : {-1, kOptionNameCount, 1000}) EXPECT_EQ(GetOptionName(n).str(), std::string(16, ' ')) << n;
  }
}

TEST_F(LabelTables, EveryBlockKeepsTheLayoutOfItsScreens) {
  for (const uint16_t language : kLanguages) {
    gConfig.Language = language;
    SCOPED_TRACE(::testing::Message() << "language " << language);
    for (int n = 0; n < kOptionNameCount; ++n) EXPECT_EQ(GetOptionName(n).size(), 16u) << n;
    // Texts that are not words: fillers, the function-key prefixes, the blank
    // and empty entries, the port names.
    for (int n : {2, 3, 4, 133, 137, 142, 172, 173}) {
      gConfig.Language = 1;
      // The English text is kept as a std::string of its own, so it outlasts the switch back to
      // the tested language.
      const std::string english = GetLabel(n).str();
      gConfig.Language = language;
      EXPECT_EQ(GetLabel(n).str(), english) << n;
    }
    EXPECT_EQ(GetOptionName(75).str(), Padded("COM1"));
    EXPECT_EQ(GetOptionName(55).str(), std::string(16, ' '));
    EXPECT_EQ(GetOptionName(69).str(), std::string(16, ' '));
    // The two path labels stand above each other, the underline under its title.
    EXPECT_EQ(GetLabel(129).size(), GetLabel(130).size());
    EXPECT_EQ(GetLabel(126).size(), GetLabel(125).size());
    // A translated title of another length needs an underline of that length, made of dashes
    // alone.
    EXPECT_EQ(GetLabel(126).str(), std::string(GetLabel(126).size(), '-'));
    EXPECT_EQ(GetLabel(14).str().substr(0, 6), "      ");
    EXPECT_EQ(GetLabel(175)[0], '"');
  }
}

}  // namespace
