#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "files/configuration.h"
#include "files/texts.h"
#include "scratch_dir.h"

namespace {

TextId IdAt(size_t i) { return static_cast<TextId>(i); }

// What the build checks, seen from the program: every text of every language
// within its width, and none left empty where English has a text.
TEST(TextTables, EveryTextOfEveryLanguageFitsItsWidth) {
  for (int language = 1; language <= kLanguageCount; ++language) {
    for (size_t i = 1; i < kTextCount; ++i) {
      const std::string_view text = SayIn(language, IdAt(i));
      EXPECT_LE(text.size(), TextWidth(IdAt(i))) << "language " << language << " text " << i << ": " << text;
      EXPECT_EQ(text.empty(), SayIn(1, IdAt(i)).empty()) << "language " << language << " text " << i;
    }
  }
}

TEST(TextTables, ConfigurationLanguageChoosesTheTable) {
  struct Case {
    uint16_t language;
    std::string_view keyNotDefined;
  };
  for (const Case& c : {Case{1, "Key Not Defined.  See Menu Below."}, Case{2, "Tecla no definida. Vea men\xA3 abajo."},
                        Case{3, "Touche non d\x82" "finie. Voir menu."}, Case{0, "Key Not Defined.  See Menu Below."},
                        Case{9, "Key Not Defined.  See Menu Below."}}) {
    gConfig.Language = c.language;
    EXPECT_EQ(Say(TextId::status_7_1), c.keyNotDefined) << c.language;
  }
  gConfig = ConfigRecord{};
  EXPECT_EQ(Say(TextId::none), "");
}

// A translator may move and repeat the slots; a slot the caller does not
// fill, and braces that are no slot, stay as they are; a value is not read
// for slots.
TEST(TextTables, FillInPutsEachValueInItsSlot) {
  struct Case {
    std::string_view text, expected;
  };
  for (const Case& c : {Case{"{a} to {b} MHz", "1 to {x} MHz"}, Case{"{b}, {a}, {a}", "{x}, 1, 1"},
                        Case{"{c} and {", "{c} and {"}, Case{"no slots", "no slots"}, Case{"{}{a}", "{}1"}}) {
    EXPECT_EQ(FillIn(c.text, {{"a", "1"}, {"b", "{x}"}}), c.expected) << c.text;
  }
}

// The generator refuses, naming the file and the text, each way a
// translation can go wrong; the build then fails.
struct BadTranslation {
  const char* name;
  const char* entry;  // the one entry of the translation
  const char* message;
};

class PoTablesRefuses : public ::testing::TestWithParam<BadTranslation> {};

std::string Po(const std::string& language, const std::string& entries) {
  return "msgid \"\"\nmsgstr \"\"\n\"Language: " + language +
         "\\n\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n" + entries;
}

constexpr char kSource[] = "# width 10\nmsgctxt \"demo.1.1\"\nmsgid \"Ten chars.\"\nmsgstr \"\"\n";

TEST_P(PoTablesRefuses, ABadTranslation) {
  ScratchDir dir;
  ScratchDir::WriteFile("en.po", Po("en", kSource));
  ScratchDir::WriteFile("xx.po", Po("xx", GetParam().entry));
  std::system("mkdir -p out/files");
  const std::string command = std::string(VX_BINARY_DIR) + "/po_tables out en.po xx.po 2>errors.txt";
  EXPECT_NE(std::system(command.c_str()), 0);
  EXPECT_NE(ScratchDir::ReadFile("errors.txt").find(GetParam().message), std::string::npos)
      << ScratchDir::ReadFile("errors.txt");
  EXPECT_FALSE(ScratchDir::Exists("out/files/text_tables.h"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PoTablesRefuses,
    ::testing::Values(
        BadTranslation{"too_long", "# width 10\nmsgctxt \"demo.1.1\"\nmsgid \"Ten chars.\"\nmsgstr \"Eleven chrs\"\n",
                       "xx.po: demo.1.1: is 11 characters, longer than its width 10"},
        BadTranslation{"untranslated", "# width 10\nmsgctxt \"demo.1.1\"\nmsgid \"Ten chars.\"\nmsgstr \"\"\n",
                       "xx.po: demo.1.1: is not translated"},
        BadTranslation{"fuzzy", "# width 10\n#, fuzzy\nmsgctxt \"demo.1.1\"\nmsgid \"Ten chars.\"\nmsgstr \"Diez.\"\n",
                       "xx.po: demo.1.1: is not translated"},
        BadTranslation{"missing", "# width 10\nmsgctxt \"demo.2.1\"\nmsgid \"Other.\"\nmsgstr \"Otro.\"\n",
                       "xx.po: demo.1.1: is missing"},
        BadTranslation{"other_width", "# width 12\nmsgctxt \"demo.1.1\"\nmsgid \"Ten chars.\"\nmsgstr \"Diez.\"\n",
                       "xx.po: demo.1.1: has width 12, not 10"},
        BadTranslation{"no_width", "msgctxt \"demo.1.1\"\nmsgid \"Ten chars.\"\nmsgstr \"Diez.\"\n",
                       "has no \"width N\" translator comment"},
        BadTranslation{"letter_the_pc_lacks",
                       "# width 10\nmsgctxt \"demo.1.1\"\nmsgid \"Ten chars.\"\nmsgstr \"N\xC2\xB0 1\"\n",
                       "xx.po: demo.1.1: has a letter the PC character set cannot show"}),
    [](const ::testing::TestParamInfo<BadTranslation>& p) { return std::string(p.param.name); });

// A text with slots must say so: msgfmt --check then holds every
// translation to the same slot names.
TEST(PoTables, SlotsWithoutTheirFlagAreRefused) {
  ScratchDir dir;
  ScratchDir::WriteFile("en.po", Po("en", "# width 12\nmsgctxt \"demo\"\nmsgid \"{n} chars.\"\nmsgstr \"\"\n"));
  std::system("mkdir -p out/files");
  const std::string command = std::string(VX_BINARY_DIR) + "/po_tables out en.po 2>errors.txt";
  EXPECT_NE(std::system(command.c_str()), 0);
  EXPECT_NE(ScratchDir::ReadFile("errors.txt").find("en.po: demo: has {name} slots but no"), std::string::npos)
      << ScratchDir::ReadFile("errors.txt");
}

TEST(PoTables, AGoodTranslationMakesTheTables) {
  ScratchDir dir;
  ScratchDir::WriteFile("en.po", Po("en", kSource));
  ScratchDir::WriteFile("xx.po", Po("xx", "# width 10\nmsgctxt \"demo.1.1\"\nmsgid \"Ten chars.\"\nmsgstr \"Diez é.\"\n"));
  std::system("mkdir -p out/files");
  const std::string command = std::string(VX_BINARY_DIR) + "/po_tables out en.po xx.po";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_NE(ScratchDir::ReadFile("out/files/text_tables.h").find("kDemoLines[2][1]"), std::string::npos);
  // The languages are the files given: one more file is one more language.
  EXPECT_NE(ScratchDir::ReadFile("out/files/text_tables.h").find("kTextLanguageCount = 2;"), std::string::npos);
  // The accented letter arrives as its PC code (octal 202 is 0x82).
  EXPECT_NE(ScratchDir::ReadFile("out/text_tables.cpp").find("\"Diez \\202.\""), std::string::npos);
}

}  // namespace
