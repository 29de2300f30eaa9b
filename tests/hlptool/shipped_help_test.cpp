// The help files the build ships: every topic the program shows is there,
// pages fit the screen, and the "other" page leaves room for its values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "help_source.h"
#include "scratch_dir.h"

namespace {

HelpSource Shipped(const std::string& model) {
  const std::string bytes = ScratchDir::ReadFile(std::string(VX_BINARY_DIR) + "/data/" + model + ".HLP");
  HelpDiagnostics diag{model, {}};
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

TEST(ShippedHelp, EveryTopicTheProgramShowsIsThere) {
  // Main menu, keyboard help, setup menu and its two screens, the other
  // page, the service and alignment menus and the three alignment screens,
  // the view menu and its screens.
  const long kTopics[] = {1000, 1300, 1500, 1510, 1520, 1901, 2000, 2200, 2220, 2250, 2290, 9000, 9990, 9999};
  for (const char* model : kModels) {
    SCOPED_TRACE(model);
    const HelpSource help = Shipped(model);
    for (long topic : kTopics) EXPECT_NE(Find(help, topic), nullptr) << topic;
    // Shift-F1 goes to the general topic of every topic.
    for (const HelpTopic& t : help.topics) EXPECT_NE(Find(help, t.number / 1000 * 1000), nullptr) << t.number;
  }
}

TEST(ShippedHelp, PagesFitTheScreenAndNameTheirOwnBuild) {
  for (const char* model : kModels) {
    SCOPED_TRACE(model);
    const std::string other = std::string(model) == "VX27" ? "VX29" : "VX27";
    for (const HelpTopic& t : Shipped(model).topics) {
      int onPage = 0;
      for (size_t i = 0; i < t.lines.size(); ++i) {
        if (i > 0 && t.lines[i] == ".") {
          onPage = 0;
          continue;
        }
        EXPECT_LE(++onPage, 15) << "topic " << t.number << " line " << i + 1;
      }
      const std::string text = TextOf(t);
      EXPECT_EQ(text.find(other), std::string::npos) << "topic " << t.number;
      EXPECT_EQ(text.find('@'), std::string::npos) << "topic " << t.number;  // nothing left unfilled
    }
    EXPECT_NE(TextOf(*Find(Shipped(model), 1000)).find(std::string(model) + ".MDF"), std::string::npos);
  }
}

TEST(ShippedHelp, OtherPageLeavesRoomForTheIdentityValues) {
  // Cells the viewer writes on the first page of topic 1901 (column from,
  // to, row; 1-based in the page), the model number running on into row 4.
  struct Cells { int from, to, row; };
  const Cells kValues[] = {{22, 41, 6}, {22, 40, 7}, {60, 78, 3}, {1, 4, 4}, {60, 78, 4},
                           {60, 78, 5}, {45, 62, 6}, {60, 78, 7}};
  for (const char* model : kModels) {
    SCOPED_TRACE(model);
    const HelpSource help = Shipped(model);
    const HelpTopic* other = Find(help, 1901);
    ASSERT_NE(other, nullptr);
    for (const Cells& c : kValues) {
      std::string line = static_cast<size_t>(c.row) <= other->lines.size() ? other->lines[c.row - 1] : "";
      line.resize(78, ' ');
      EXPECT_EQ(line.substr(c.from - 1, c.to - c.from + 1), std::string(c.to - c.from + 1, ' '))
          << "row " << c.row << " columns " << c.from << "-" << c.to;
    }
    EXPECT_NE(other->lines[5].find("Program version"), std::string::npos);
  }
}

TEST(ShippedHelp, KeyboardHelpNamesEveryKey) {
  const char* const kKeys[] = {"F1 ",  "Shift-F1", "F10",  "Esc",  "Shift-F10", "Ctrl-Q",    "Tab",
                               "Shift-Tab", "Enter", "Up",   "Down", "Left",      "Right",     "PgUp",
                               "PgDn", "Home",     "Ins",  "Del",  "Backspace", "8, 2",      "F2",
                               "F9",   "F6"};
  for (const char* model : kModels) {
    const std::string text = TextOf(*Find(Shipped(model), 1300));
    for (const char* key : kKeys) EXPECT_NE(text.find(key), std::string::npos) << model << ": " << key;
  }
}

}  // namespace
