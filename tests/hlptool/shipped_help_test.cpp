// The help files the build ships, English and each language's own: every
// topic the program shows is there, each language has every topic English
// has, pages fit the screen, and the "other" page leaves room for its values.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "help/help_file.h"
#include "help_source.h"
#include "scratch_dir.h"

namespace {

// A help file of the build's data, by its name.
HelpSource Shipped(const std::string& name) {
  const std::string bytes = ScratchDir::ReadFile(std::string(VX_BINARY_DIR) + "/data/" + name);
  EXPECT_FALSE(bytes.empty()) << name;
  HelpDiagnostics diag{name, {}};
  HelpSource help = ReadHelpFile(std::vector<uint8_t>(bytes.begin(), bytes.end()), diag);
  EXPECT_TRUE(diag.errors.empty()) << ::testing::PrintToString(diag.errors);
  return help;
}

const HelpTopic* Find(const HelpSource& help, long number) {
  for (const HelpTopic& t : help.topics) {
    if (t.number == number) return &t;
  }
  return nullptr;
}

std::string TextOf(const HelpTopic& t) {
  std::string all;
  for (const std::string& l : t.lines) all += l + "\n";
  return all;
}

const char* const kModels[] = {"VX27", "VX29"};

// The model's help files: VX27.HLP first, then VX27ES.HLP and the others.
std::vector<std::string> HelpFilesOf(const std::string& model) {
  std::vector<std::string> names = {model + ".HLP"};
  for (const auto& e : std::filesystem::directory_iterator(std::string(VX_BINARY_DIR) + "/data")) {
    const std::string name = e.path().filename().string();
    if (name.size() > model.size() + 4 && name.compare(0, model.size(), model) == 0 &&
        name.compare(name.size() - 4, 4, ".HLP") == 0 && name != names[0]) {
      names.push_back(name);
    }
  }
  return names;
}

// Every help file of every build, with the model it is for.
struct ShippedFile {
  std::string model, name;
};
std::vector<ShippedFile> EveryHelpFile() {
  std::vector<ShippedFile> files;
  for (const char* model : kModels) {
    for (const std::string& name : HelpFilesOf(model)) files.push_back({model, name});
  }
  return files;
}

TEST(ShippedHelp, SpanishAndFrenchAreShippedForEveryBuild) {
  for (const char* model : kModels) {
    const std::vector<std::string> names = HelpFilesOf(model);
    for (const std::string ending : {"ES.HLP", "FR.HLP"}) {
      EXPECT_NE(std::find(names.begin(), names.end(), model + ending), names.end()) << model << ending;
    }
  }
}

TEST(ShippedHelp, EveryTopicTheProgramShowsIsThere) {
  // Main menu, keyboard help, setup menu and its two screens, the other
  // page, the service and alignment menus and the alignment screens, the
  // view menu and its screens.
  const long kTopics[] = {1000, 1300, 1500, 1510, 1520, 1901, 2000, 2200, 2220, 2250, 2260, 2290, 9000, 9990, 9999};
  for (const ShippedFile& file : EveryHelpFile()) {
    SCOPED_TRACE(file.name);
    const HelpSource help = Shipped(file.name);
    for (long topic : kTopics) EXPECT_NE(Find(help, topic), nullptr) << topic;
    // Shift-F1 goes to the general topic of every topic.
    for (const HelpTopic& t : help.topics) EXPECT_NE(Find(help, t.number / 1000 * 1000), nullptr) << t.number;
  }
}

// Each language's help has every English topic, translated rather than
// copied. A translation may carry a topic the English help is about to get
// (written in step with a screen that has not landed yet).
TEST(ShippedHelp, EveryLanguageHasEveryTopicEnglishHas) {
  for (const char* model : kModels) {
    const HelpSource english = Shipped(std::string(model) + ".HLP");
    for (const std::string& name : HelpFilesOf(model)) {
      if (name == std::string(model) + ".HLP") continue;
      SCOPED_TRACE(name);
      const HelpSource own = Shipped(name);
      for (const HelpTopic& e : english.topics) {
        const HelpTopic* t = Find(own, e.number);
        if (t == nullptr) {
          ADD_FAILURE() << "no topic " << e.number;
        } else {
          EXPECT_NE(TextOf(*t), TextOf(e)) << "topic " << e.number << " is the English text";
        }
      }
    }
  }
}

TEST(ShippedHelp, PagesFitTheScreenAndNameTheirOwnBuild) {
  for (const ShippedFile& file : EveryHelpFile()) {
    SCOPED_TRACE(file.name);
    const std::string model = file.model;
    const std::string other = model == "VX27" ? "VX29" : "VX27";
    for (const HelpTopic& t : Shipped(file.name).topics) {
      int onPage = 0;
      for (size_t i = 0; i < t.lines.size(); ++i) {
        if (i > 0 && t.lines[i] == ".") {
          onPage = 0;
          continue;
        }
        EXPECT_LE(++onPage, 15) << "topic " << t.number << " line " << i + 1;
        EXPECT_LE(t.lines[i].size(), static_cast<size_t>(kHelpLineWidth)) << "topic " << t.number << " line " << i + 1;
      }
      const std::string text = TextOf(t);
      EXPECT_EQ(text.find(other), std::string::npos) << "topic " << t.number;
      EXPECT_EQ(text.find('@'), std::string::npos) << "topic " << t.number;  // nothing left unfilled
    }
    EXPECT_NE(TextOf(*Find(Shipped(file.name), 1000)).find(model + ".MDF"), std::string::npos);
  }
}

TEST(ShippedHelp, OtherPageLeavesRoomForTheIdentityValues) {
  // Cells the viewer writes on the first page of topic 1901 (column from,
  // to, row; 1-based in the page), the model number running on into row 4.
  struct Cells { int from, to, row; };
  const Cells kValues[] = {{22, 41, 6}, {22, 40, 7}, {60, 78, 3}, {1, 4, 4}, {60, 78, 4},
                           {60, 78, 5}, {45, 62, 6}, {60, 78, 7}};
  for (const ShippedFile& file : EveryHelpFile()) {
    SCOPED_TRACE(file.name);
    const HelpSource help = Shipped(file.name);
    const HelpTopic* other = Find(help, 1901);
    ASSERT_NE(other, nullptr);
    for (const Cells& c : kValues) {
      std::string line = static_cast<size_t>(c.row) <= other->lines.size() ? other->lines[c.row - 1] : "";
      line.resize(78, ' ');
      EXPECT_EQ(line.substr(c.from - 1, c.to - c.from + 1), std::string(c.to - c.from + 1, ' '))
          << "row " << c.row << " columns " << c.from << "-" << c.to;
    }
    // The program's version and date stand after their labels.
    ASSERT_GE(other->lines.size(), 7u);
    for (size_t row : {5u, 6u}) EXPECT_EQ(other->lines[row].substr(20, 1), ":") << other->lines[row];
    if (file.name == file.model + ".HLP") {
      EXPECT_NE(other->lines[5].find("Program version"), std::string::npos);
    }
  }
}

TEST(ShippedHelp, KeyboardHelpNamesEveryKey) {
  const char* const kKeys[] = {"F1 ",  "Shift-F1", "F10",  "Esc",  "Shift-F10", "Ctrl-Q",    "Tab",
                               "Shift-Tab", "Enter", "Up",   "Down", "Left",      "Right",     "PgUp",
                               "PgDn", "Home",     "Ins",  "Del",  "Backspace", "8, 2",      "F2",
                               "F9",   "F6"};
  for (const ShippedFile& file : EveryHelpFile()) {
    const std::string text = TextOf(*Find(Shipped(file.name), 1300));
    for (const char* key : kKeys) EXPECT_NE(text.find(key), std::string::npos) << file.name << ": " << key;
  }
}

}  // namespace
