// The model definition files the build ships, read back with the tool and
// with the program's own reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/data_file_location.h"
#include "files/model_definitions.h"
#include "files/model_info.h"
#include "headless_test.h"
#include "help/help_file.h"
#include "model_list.h"
#include "platform/memory_file_system.h"
#include "scratch_dir.h"

namespace {

// One row per shipped model, and every test loops over the rows. The upper-case name picks the
// .MDF and .HLP files and goes into the model record; the lower-case one picks the .mds source.
struct Build {
  const char* model;         // "VX27"
  const char* program;       // "vx27"
  uint8_t simKeyA;           // the simulated radio's identity byte 12
  double simLower, simUpper; // its band
};
// The key byte also chooses what the tests expect: 5 means a number starting "VX27U1" with Uhf 1
// and HighBand 0, 7 means "VX29V1" with the two flags the other way round. A row with another key
// needs those expressions extended.
const Build kBuilds[] = {{"VX27", "vx27", 0x05, 403.0, 470.0}, {"VX29", "vx29", 0x07, 136.0, 174.0}};

std::string ReadText(const std::string& path) { return ScratchDir::ReadFile(path); }

class ShippedModels : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    SetInstalledDataDirectory(std::string(VX_BINARY_DIR) + "/data");
  }
  // ApplyModelDefinition is passed key bytes only, so the model has to be named in the global
  // record before it is called.
  void Use(const Build& b) { gModel.ModelInfo.Name = b.model; }
  // Parser and checker report into the same diag, so one expectation covers both. It is not fatal,
  // since a fatal assertion needs a function returning void; the list is returned even after
  // errors.
  static ModelList Source(const Build& b) {
    Diagnostics diag{b.program, {}};
    const ModelList list =
        ParseModelList(ReadText(std::string(VX_SOURCE_DIR) + "/data/models/" + b.program + ".mds"), diag);
    CheckModelList(list, diag);
    EXPECT_TRUE(diag.errors.empty()) << ::testing::PrintToString(diag.errors);
    return list;
  }
  static std::vector<uint8_t> Binary(const std::string& name) {
    const std::string bytes = ReadText(std::string(VX_BINARY_DIR) + "/data/" + name);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  }
  ScratchDir dir_;
};

TEST_F(ShippedModels, BuiltFilesAreTheirSources) {
  for (const Build& b : kBuilds) {
    SCOPED_TRACE(b.model);
    const ModelList source = Source(b);
    Diagnostics diag{b.model, {}};
    const ModelList shipped = ReadModelFile(Binary(std::string(b.model) + ".MDF"), diag);
    EXPECT_TRUE(diag.errors.empty()) << ::testing::PrintToString(diag.errors);
    // Fatal because the loop below indexes both lists by the source's size.
    ASSERT_EQ(shipped.models.size(), source.models.size());
    for (size_t i = 0; i < source.models.size(); ++i) EXPECT_TRUE(shipped.models[i] == source.models[i]) << i;
    for (size_t t = 0; t < 16; ++t) EXPECT_EQ(shipped.sets[t].words, source.sets[t].words) << t;
  }
}

TEST_F(ShippedModels, TheSimulatedRadiosAreFoundBothWays) {
  for (const Build& b : kBuilds) {
    SCOPED_TRACE(b.model);
    Use(b);
    // The form with the third key byte and the form without it must both arrive at the same
    // record.
    for (bool extended : {true, false}) {
      const bool found = extended ? ApplyModelDefinition(0x02, b.simKeyA, 0x01) : ApplyModelDefinition(0x02, b.simKeyA);
      ASSERT_TRUE(found) << (extended ? "extended" : "plain");
      // A reference, not a copy: the loop below has to see the record as it stands after
      // SelectTestFrequencySet.
      const ModelInfoRecord& m = gModel.ModelInfo;
      EXPECT_EQ(gModel.ModelNumberText.str().substr(0, 6), std::string(b.model) + (b.simKeyA == 5 ? "U1" : "V1"));
      EXPECT_DOUBLE_EQ(m.FrequencyLimits[0].lower, b.simLower);
      EXPECT_DOUBLE_EQ(m.FrequencyLimits[0].upper, b.simUpper);
      EXPECT_EQ(m.Uhf, b.simKeyA == 5 ? 1 : 0);
      EXPECT_EQ(m.HighBand, b.simKeyA == 7 ? 1 : 0);
      // Set 1 is the one these radios select; all of it lies in their band.
      ASSERT_TRUE(SelectTestFrequencySet(1));
      for (size_t i = 0; i < 8; ++i) {
        for (double f : {m.TestFrequencies1[i], m.TestFrequencies2[i]}) {
          // A zero entry holds no frequency and would fail the lower limit.
          if (f != 0.0) {
            EXPECT_GE(f, b.simLower);
            EXPECT_LE(f, b.simUpper);
          }
        }
      }
      // With zeros skipped above, a set of nothing but zeros would pass unnoticed without this.
      EXPECT_NE(m.TestFrequencies1[0], 0.0);
    }
  }
}

TEST_F(ShippedModels, EveryModelIsFoundAndListedInTheHelp) {
  for (const Build& b : kBuilds) {
    SCOPED_TRACE(b.model);
    Use(b);
    const std::vector<uint8_t> help = Binary(std::string(b.model) + ".HLP");
    MemoryFileSystem files;
    files.Put("H", help);
    const int handle = files.Open("H", OpenMode::Read);
    long indexEnd = 0;
    // The index end read here bounds the topic search that follows, so a failure stops the test.
    ASSERT_EQ(ReadHelpIndexEnd(files, handle, indexEnd), HelpIndexEndResult::Read);
    HelpTopicPlace place;
    ASSERT_TRUE(FindHelpTopic(files, handle, indexEnd, 9000, place));
    const std::string modelsTopic(help.begin() + place.TextOffset, help.begin() + place.EndOffset);

    for (const ModelBlock& m : Source(b).models) {
      SCOPED_TRACE(m.number);
      // The key bytes go in the order B, A, C.
      ASSERT_TRUE(ApplyModelDefinition(m.keyB, m.keyA, m.keyC));
      std::string number = m.number;
      // The program's text is 14 characters wide, filled with spaces: a 10-character number gets
      // four. The help topic is searched for the unpadded number.
      number.resize(14, ' ');
      EXPECT_EQ(gModel.ModelNumberText.str(), number);
      EXPECT_EQ(gModel.ModelInfo.RatedPower, m.power);
      EXPECT_NE(modelsTopic.find(m.number), std::string::npos) << "not in help topic 9000";
    }
  }
}

}  // namespace
