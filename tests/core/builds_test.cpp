/*
 * Checks the program's build table against builds.txt, read afresh from the source tree, and then
 * the lookups by program name and by variant. Rows are compared by position, so both tables must
 * keep the same order.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/builds.h"

namespace {

std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  return s;
}

// The rows of builds.txt, each split at '|' and trimmed.
std::vector<std::vector<std::string>> TableRows() {
  std::ifstream in(std::string(VX_SOURCE_DIR) + "/builds.txt");
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(in, line)) {
    // A line that gets past this has at least one character and so yields at least one field,
    // which lets the test read rows[i][0] before it checks the field count.
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::stringstream s(line);
    std::string field;
    while (std::getline(s, field, '|')) fields.push_back(Trimmed(field));
    rows.push_back(fields);
  }
  return rows;
}

// What the build made of the table is what the table says, row by row.
TEST(Builds, TheProgramsTableIsTheTextTable) {
  const auto rows = TableRows();
  const auto builds = AllBuilds();
  // Stops on unequal counts, since the loop indexes both tables; a file that cannot be opened
  // gives no rows.
  ASSERT_EQ(rows.size(), builds.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i][0]);
    ASSERT_EQ(rows[i].size(), 6u);
    const BuildRow& b = builds[i];
    EXPECT_EQ(rows[i][0], b.program);
    EXPECT_EQ(std::stoi(rows[i][1]), b.variant);
    EXPECT_EQ(rows[i][2], b.versionCode);
    EXPECT_EQ(rows[i][3], b.title);
    // The text is read as hexadecimal, so "10" means 16.
    EXPECT_EQ(std::stoi(rows[i][4], nullptr, 16), b.radioId);
    EXPECT_EQ(rows[i][5], b.factoryModel);
    EXPECT_EQ(BuildFileName(b, "MDF"), std::string(b.model) + ".MDF");
    EXPECT_EQ(std::string(b.overlayFile), std::string(b.program) + ".ovr");
  }
}

TEST(Builds, ProgramsAndVariantsNameOneBuildEach) {
  std::set<std::string> programs;
  std::set<int> variants;
  for (const BuildRow& b : AllBuilds()) {
    EXPECT_TRUE(programs.insert(b.program).second) << b.program;
    EXPECT_TRUE(variants.insert(b.variant).second) << b.program;
    // Compares addresses: the lookup must return the table's own row, not an equal copy.
    EXPECT_EQ(BuildNamed(b.program), &b);
    EXPECT_EQ(BuildWithVariant(b.variant), &b);
  }
  EXPECT_EQ(BuildNamed("vx30"), nullptr);
  EXPECT_EQ(BuildWithVariant(200), nullptr);
  EXPECT_EQ(ProgramNames(" or "), "vx27 or vx29");
}

}  // namespace
