/*
 * Checks that model definitions keep their meaning between source text, binary file and listing,
 * and that bad input is reported with file name, position and reason. Text passes through
 * ParseModelList and CheckModelList into BuildModelFile; ReadModelFile and ListModelList lead
 * back, and each step that can fail adds to a Diagnostics owned by the test. The good-path tests
 * share kSource, while the fault tests mostly start from the small model WithLine makes and spoil
 * one line. Later tests give the built file to the program's lookup, which fills the global
 * gModel, and run the mdftool command on files in a scratch directory.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "files/model_definitions.h"
#include "files/model_info.h"
#include "headless_test.h"
#include "model_list.h"
#include "scratch_dir.h"

namespace {

// The values are picked for edge cases: frequencies with no, one or two decimals, decimal and hex
// numbers, features as a list or none, and an inner quote and trailing blank in a text. The first
// two models share keys A and B and differ only in key C. That key also names the test set a model
// uses, so sets 1 and 2 must exist and lie within those models' limits. The 0.0 0.0 pair in set 2
// shows that an empty slot is not held against the limits. Later tests expect these exact values.
const char* const kSource = R"(# Two families and one odd one.
[model]
key-a = 5
key-b = 2
key-c = 1
number = "VX27-151-05"
description = "VHF 5W"
band = 2
limits-1 = 136.0 174.0
limits-2 = 136 174.0
limits-3 = 140.5 170.00
power = 5
features = 0 1 15

[model]
key-a = 5
key-b = 2
key-c = 2
number = "VX27-451-04"
description = "UHF 4W Ñandú"
band = 5
limits-1 = 403.0 470.0
limits-2 = 403.0 470.0
limits-3 = 403.0 470.0
power = 4
features = 4
byte-20 = 0x11

[model]
key-a = 35
key-b = 0xFF
key-c = 1
number = " \x01QUOTE"D "
description = "FAMILY"
band = 2
limits-1 = 150.0 160.0
limits-2 = 150.0 160.0
limits-3 = 150.0 160.0
power = 255
features = none
record = 01 02 0A ff

[test-set 1]
pair = 150.0 150.0
pair = 155.0 155.0

[test-set 2]
pair = 440.0 445.0
pair = 0.0 0.0
pair = 460.0 465.5
)";

// Parse and cross-model check share one Diagnostics, so a fault from either fails the test. The
// failure is not fatal: the list is returned even then, and callers that index into it check its
// size first or rely on kSource.
ModelList ParseClean(const std::string& text) {
  Diagnostics diag{"test.mds", {}};
  ModelList list = ParseModelList(text, diag);
  CheckModelList(list, diag);
  EXPECT_TRUE(diag.errors.empty()) << ::testing::PrintToString(diag.errors);
  return list;
}

// ASSERT_EQ leaves this helper at once when the counts differ, which keeps the loop from indexing
// past the end of b. It does not stop the calling test. The 16 test sets are compared by index,
// empty ones included.
void ExpectSameMeaning(const ModelList& a, const ModelList& b) {
  ASSERT_EQ(a.models.size(), b.models.size());
  for (size_t i = 0; i < a.models.size(); ++i) EXPECT_TRUE(a.models[i] == b.models[i]) << "model " << i;
  for (size_t t = 0; t < 16; ++t) EXPECT_EQ(a.sets[t].words, b.sets[t].words) << "set " << t;
}

TEST(ModelList, SourceBinaryListingRoundTrip) {
  const ModelList source = ParseClean(kSource);
  ASSERT_EQ(source.models.size(), 3u);
  // The literal is split because a hex escape takes in every hex digit that follows: unsplit, the
  // "a" of "and" would become part of \xA5. The UTF-8 letters of the source are held as single PC
  // codes, A5 and A3.
  EXPECT_EQ(source.models[1].description, "UHF 4W \xA5" "and\xA3");
  // The source spells the control character as the four characters \x01, which the parser turns
  // into one byte. The leading blank and inner quote stay, and the trailing blank is dropped.
  EXPECT_EQ(source.models[2].number, " \x01QUOTE\"D");
  // Limits lie flat as lower and upper in turn, in tenths of a MHz: index 4 is the lower value of
  // limits-3, so 140.5 becomes 1405.
  EXPECT_EQ(source.models[0].limits[4], 1405);
  // Bits 0, 1 and 15 give 1 + 2 + 0x8000 = 0x8003.
  EXPECT_EQ(source.models[0].features, 0x8003);
  // Words alternate first and second of each pair, so index 5 is the second of the third pair:
  // 465.5 MHz as 4655.
  EXPECT_EQ(source.sets[2].words[5], 4655);

  Diagnostics diag{"test.mdf", {}};
  const ModelList binary = ReadModelFile(BuildModelFile(source), diag);
  EXPECT_TRUE(diag.errors.empty()) << ::testing::PrintToString(diag.errors);
  ExpectSameMeaning(source, binary);

  // The listing has to be valid source in its own right, so it goes through the same parse and
  // checks as hand-written text. Comparing the rebuilt bytes then also covers what the field
  // comparison might not see.
  const ModelList relisted = ParseClean(ListModelList(binary));
  ExpectSameMeaning(source, relisted);
  EXPECT_EQ(BuildModelFile(relisted), BuildModelFile(source));
}

// As a member, dir_ is constructed after the HeadlessTest base and before the test body runs, so
// the body can write its model file at once.
class BuiltFileInTheProgram : public HeadlessTest {
 protected:
  ScratchDir dir_;
};

// The program's own reader finds what the tool wrote.
TEST_F(BuiltFileInTheProgram, LookupFindsEveryModel) {
  const std::vector<uint8_t> bytes = BuildModelFile(ParseClean(kSource));
  ScratchDir::WriteFile("VX27.MDF", std::string(bytes.begin(), bytes.end()));
  // The lookup gets no file name; the name set here matches VX27.MDF written above, so it has to
  // be set before the first ApplyModelDefinition.
  gModel.ModelInfo.Name = "VX27";

  // The arguments are key B, key A, then key C, not the order of the source text. Here they pick
  // the second model, whose key C is 2.
  ASSERT_TRUE(ApplyModelDefinition(2, 5, 2));
  // Texts come back padded with blanks to 14 characters: the 11 of the number gain three, the 12
  // of the description gain two.
  EXPECT_EQ(gModel.ModelNumberText.str(), "VX27-451-04   ");
  EXPECT_EQ(gModel.ModelDescription.str(), "UHF 4W \xA5" "and\xA3  ");
  EXPECT_EQ(gModel.ModelInfo.BandCode, 5);
  EXPECT_EQ(gModel.ModelInfo.UhfSub5, 1);
  EXPECT_EQ(gModel.ModelInfo.Flag4Value, 0);
  EXPECT_EQ(gModel.ModelInfo.ModelByte20, 0x11);
  EXPECT_DOUBLE_EQ(gModel.ModelInfo.FrequencyLimits[2].upper, 470.0);
  ASSERT_TRUE(SelectTestFrequencySet(2));
  EXPECT_DOUBLE_EQ(gModel.ModelInfo.TestFrequencies1[0], 440.0);
  EXPECT_DOUBLE_EQ(gModel.ModelInfo.TestFrequencies2[2], 465.5);

  ASSERT_TRUE(ApplyModelDefinition(2, 5));  // plain lookup: the first of the two
  EXPECT_EQ(gModel.ModelNumberText.str(), "VX27-151-05   ");
  EXPECT_DOUBLE_EQ(gModel.ModelInfo.FrequencyLimits[2].lower, 140.5);
  EXPECT_EQ(gModel.ModelInfo.Feature[15], 1);

  // Key B is 0xFF and key A is 35, which reaches the third model. Its power of 255 and the
  // record's last byte ff show that the top byte value comes through unchanged.
  ASSERT_TRUE(ApplyModelDefinition(0xFF, 35, 1));
  EXPECT_EQ(gModel.ModelInfo.RatedPower, 255);
  EXPECT_EQ(gModel.ModelInfo.ModelRecord[3], 0xFF);
  // Key A 35 with band 2: the family's default limits.
  EXPECT_DOUBLE_EQ(gModel.ModelInfo.FrequencyLimits[1].lower, 136.0);
  // Keys A and B match two models, but neither has key C 3: a given key C must match and does not
  // fall back to the first of the family.
  EXPECT_FALSE(ApplyModelDefinition(2, 5, 3));
}

// One model block with one line replaced (or appended when absent).
std::string WithLine(const std::string& key, const std::string& line) {
  std::string block =
      "[model]\nkey-a = 1\nkey-b = 2\nkey-c = 1\nnumber = \"N\"\ndescription = \"D\"\nband = 2\n"
      "limits-1 = 136.0 174.0\nlimits-2 = 136.0 174.0\nlimits-3 = 136.0 174.0\npower = 5\n";
  // The newline before and the " =" after make the search hit a whole key at the start of a line.
  // The replacement runs from at + 1 up to the line's own newline, which stays, so the following
  // lines keep their numbers unless the new text holds a newline itself.
  const size_t at = block.find("\n" + key + " =");
  if (at != std::string::npos) {
    const size_t end = block.find('\n', at + 1);
    block.replace(at + 1, end - at - 1, line);
  } else {
    block += line + "\n";
  }
  return block + "[test-set 1]\npair = 150.0 150.0\n";
}

// Only ParseModelList runs here, so each of these faults must be found while reading, including a
// missing key, which is reported at the block's header line.
TEST(ModelList, SourceErrorsNameTheLineAndTheFault) {
  struct Case { std::string source; const char* message; };
  const Case cases[] = {
      {WithLine("key-a", "key-a = 256"), "test.mds:2: \"256\" is not a number from 0 to 255"},
      {WithLine("key-b", "key-b = -1"), "test.mds:3: \"-1\" is not a number"},
      {WithLine("band", "band = 0x1G"), "test.mds:7: \"0x1G\" is not a number"},
      {WithLine("number", "number = \"VX27-151-05-EXTRA\""), "test.mds:5: text of 17 characters; at most 14 fit"},
      {WithLine("number", "number = VX27"), "test.mds:5: texts are written in quotes"},
      {WithLine("description", "description = \"VHF ─ 5W\""), "test.mds:6: character \"─\" has no PC code"},
      {WithLine("limits-1", "limits-1 = 136.25 174.0"), "test.mds:8: 136.25 MHz is not a multiple of 0.1 MHz"},
      {WithLine("limits-1", "limits-1 = 136.0 3276.8"), "test.mds:8: 3276.8 MHz is above 3276.7 MHz"},
      {WithLine("limits-2", "limits-2 = 174.0 136.0"), "test.mds:9: limits-2: the lower limit is above the upper"},
      {WithLine("limits-3", "limits-3 = 136.0"), "test.mds:10: expected two frequencies in MHz"},
      {WithLine("limits-3", "limits-3 = 136.0 1x4"), "test.mds:10: \"1x4\" is not a frequency in MHz"},
      {WithLine("power", "power = 5\npower = 6"), "test.mds:12: \"power\" given twice in this model"},
      {WithLine("power", "colour = red"), "test.mds:11: unknown key \"colour\""},
      {WithLine("power", "# no power"), "test.mds:1: model lacks \"power\""},
      {WithLine("features", "features = 3 16"), "test.mds:12: feature bits are numbered 0 to 15, not \"16\""},
      {WithLine("record", "record = 01 123"), "test.mds:12: record bytes are two hex digits each, not \"123\""},
      {WithLine("record", "record = 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"),
       "test.mds:12: a model record holds at most 16 bytes"},
      {"key-a = 1\n", "test.mds:1: \"key-a\" outside a [model] or [test-set] block"},
      {"[modell]\n", "test.mds:1: unknown block \"[modell]\""},
      {"[model\n", "test.mds:1: a block header ends with \"]\""},
      {"[test-set 16]\n", "test.mds:1: test sets are numbered 0 to 15"},
      {"[test-set 3]\n[test-set 3]\n", "test.mds:2: test set 3 given twice (first at line 1)"},
      {"[test-set 3]\nfirst = 1.0 2.0\n", "test.mds:2: a test set holds only \"pair = first second\" lines"},
      {"[test-set 3]\n"
       "pair = 1 1\npair = 1 1\npair = 1 1\npair = 1 1\npair = 1 1\npair = 1 1\npair = 1 1\npair = 1 1\npair = 1 1\n",
       "test.mds:10: a test set holds at most eight pairs"},
      {"[model]\nkey-a\n", "test.mds:2: expected \"key = value\""},
  };
  for (const Case& c : cases) {
    Diagnostics diag{"test.mds", {}};
    ParseModelList(c.source, diag);
    ASSERT_FALSE(diag.errors.empty()) << c.message;
    // Only the first error counts, and only up to the length of the expected text, so a message
    // may go on with further detail.
    EXPECT_EQ(diag.errors[0].substr(0, std::string(c.message).size()), c.message) << diag.errors[0];
  }
}

TEST(ModelList, ChecksAcrossModels) {
  struct Case { std::string source; const char* message; };
  const std::string other = "[model]\nkey-a = 1\nkey-b = 2\nkey-c = 1\nnumber = \"OTHER\"\ndescription = \"D\"\nband = 2\n"
                            "limits-1 = 136.0 174.0\nlimits-2 = 136.0 174.0\nlimits-3 = 136.0 174.0\npower = 5\n";
  std::string sameKeyA = other;
  // A different key B keeps the two key triples apart, so the clash over keys A, B and C cannot
  // hide the record check, which looks at key A alone.
  sameKeyA.replace(sameKeyA.find("key-b = 2"), 9, "key-b = 3");
  const Case cases[] = {
      {WithLine("power", "power = 5") + other,
       "test.mds:14: keys A, B and C are those of model \"N\" (line 1): it could never be found"},
      {WithLine("record", "record = 01") + sameKeyA,
       "test.mds:15: its record differs from that of model \"N\" (line 1), which has the same key A"},
      {WithLine("key-c", "key-c = 2"), "test.mds:1: its radios use test set 2, which has no frequencies"},
      {WithLine("key-c", "key-c = 16"), "test.mds:1: its radios use test set 16, which has no frequencies"},
      {WithLine("band", "band = 99"), "test.mds:1: band 99 is not a band code the programs know (2 to 20)"},
      {WithLine("band", "band = 1"), "test.mds:1: band 1 is not a band code the programs know (2 to 20)"},
      {WithLine("band", "band = 20"), ""},
      // The band a test set must lie in spans all three pairs.
      {WithLine("limits-3", "limits-3 = 140.0 145.0"), ""},
      {WithLine("limits-1", "limits-1 = 151.0 174.0"), ""},
  };
  for (const Case& c : cases) {
    Diagnostics diag{"test.mds", {}};
    const ModelList list = ParseModelList(c.source, diag);
    // Parsing has to succeed first, which proves that the errors below come from CheckModelList.
    // The streamed text is evaluated only on failure, so errors[0] is not read while the list is
    // empty.
    ASSERT_TRUE(diag.errors.empty()) << diag.errors[0];
    CheckModelList(list, diag);
    // An empty message marks a source that must pass, such as band 20 at the upper end of the
    // range. With limits-3 at 140.0 to 145.0, the 150.0 MHz pair still passes, because the other
    // two limits reach 174.0.
    if (std::string(c.message).empty()) {
      EXPECT_TRUE(diag.errors.empty()) << diag.errors[0];
      continue;
    }
    ASSERT_FALSE(diag.errors.empty()) << c.message;
    EXPECT_EQ(diag.errors[0].substr(0, std::string(c.message).size()), c.message) << diag.errors[0];
  }
}

// The first frequency, 150.0, lies inside 136.0 to 174.0 and only 180.0 does not, so exactly one
// error is due and its whole text is compared.
TEST(ModelList, TestSetOutsideTheLimitsIsRefused) {
  Diagnostics diag{"test.mds", {}};
  std::string source = WithLine("limits-3", "limits-3 = 136.0 174.0");
  source.replace(source.find("pair = 150.0 150.0"), 18, "pair = 150.0 180.0");
  CheckModelList(ParseModelList(source, diag), diag);
  ASSERT_EQ(diag.errors.size(), 1u);
  EXPECT_EQ(diag.errors[0], "test.mds:1: test set 1 has 180.0 MHz, outside its limits 136.0 to 174.0 MHz");
}

TEST(ModelList, UnusableBinaryFilesAreTold) {
  const std::vector<uint8_t> good = BuildModelFile(ParseClean(kSource));
  // A value of 0 means no byte is patched and a cut of 0 means the length stays. A cut of 1 drops
  // the last byte, and any other cut is the new file length.
  struct Case { const char* what; size_t at; uint8_t value; size_t cut; const char* message; };
  const Case cases[] = {
      {"short header", 0, 0, 40, "test.mdf:0: not a model definition file: shorter than its 48-byte header"},
      {"descriptions too large", 8 + 4, 17, 0, "test.mdf:0: section \"descriptions\" has records of 17 bytes, larger than the 16"},
      {"list outside", 32 + 3, 0x10, 0, "test.mdf:0: section \"model list\" starts outside the file"},
      {"test frequencies cut", 0, 0, 1, "test.mdf:0: test-frequency record 7 lies outside the file"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good;
    // The cut comes before the patch, so a case using both would need its offset to lie inside the
    // shortened file. The cases here use one or the other.
    if (c.cut != 0) bytes.resize(c.cut == 1 ? bytes.size() - 1 : c.cut);
    if (c.value != 0) bytes[c.at] = c.value;
    Diagnostics diag{"test.mdf", {}};
    ReadModelFile(bytes, diag);
    ASSERT_FALSE(diag.errors.empty()) << c.what;
    EXPECT_EQ(diag.errors[0].substr(0, std::string(c.message).size()), c.message) << diag.errors[0];
  }
}

// The tool as a shop runs it.
TEST(ModelToolCommand, BuildListBuildGivesTheSameFile) {
  ScratchDir dir;
  ScratchDir::WriteFile("models.mds", kSource);
  // The tool is run by its full path in the build tree, while the files have bare names: the
  // command must start in the directory ScratchDir writes to.
  const std::string tool = std::string(VX_BINARY_DIR) + "/tools/mdftool/mdftool";
  ASSERT_EQ(std::system((tool + " build models.mds -o A.MDF").c_str()), 0);
  ASSERT_EQ(std::system((tool + " list A.MDF > listed.mds").c_str()), 0);
  ASSERT_EQ(std::system((tool + " build listed.mds -o B.MDF").c_str()), 0);
  EXPECT_EQ(ScratchDir::ReadFile("A.MDF"), ScratchDir::ReadFile("B.MDF"));

  ScratchDir::WriteFile("bad.mds", WithLine("power", "power = 500"));
  EXPECT_NE(std::system((tool + " build bad.mds -o C.MDF 2> errors.txt").c_str()), 0);
  EXPECT_EQ(ScratchDir::ReadFile("errors.txt"), "bad.mds:11: \"500\" is not a number from 0 to 255\n");
  EXPECT_FALSE(ScratchDir::Exists("C.MDF"));
  EXPECT_FALSE(ScratchDir::Exists("C.MDF.new"));
  EXPECT_NE(std::system((tool + " frobnicate 2> /dev/null").c_str()), 0);
}

// Help and version are asked for, not mistakes: standard output and success.
TEST(ModelToolCommand, HelpAndVersionGoToStandardOutput) {
  ScratchDir dir;
  const std::string tool = std::string(VX_BINARY_DIR) + "/tools/mdftool/mdftool";
  const struct {
    const char* args;
    const char* starts;
  } cases[] = {{"--help", "usage: mdftool "}, {"--version", "mdftool (vxtool " VX_PACKAGE_VERSION ")\n"}};
  for (const auto& c : cases) {
    // std::system returns a wait status, not the exit code, so the macros are needed to tell a
    // normal exit with 0 from an end by signal.
    const int status = std::system((tool + " " + c.args + " > out.txt 2> err.txt").c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.args;
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(ScratchDir::ReadFile("out.txt").rfind(c.starts, 0), 0u) << c.args << ": " << ScratchDir::ReadFile("out.txt");
    EXPECT_EQ(ScratchDir::ReadFile("err.txt"), "") << c.args;
  }
}

// A file of another kind is refused with a reason, never listed as nothing.
TEST(ModelToolCommand, ListOfAnotherKindOfFileFails) {
  ScratchDir dir;
  const std::string tool = std::string(VX_BINARY_DIR) + "/tools/mdftool/mdftool";
  const struct {
    const char* name;
    // At 54, 3000 and 108 bytes these inputs are all longer than the 48-byte header, so they must
    // be refused for their contents and not for being short.
    std::string bytes;
  } cases[] = {
      {"text", "hello world, this is a plain text file of some length\n"},
      {"binary", std::string(3000, '\x5A')},
      {"other", "@topic 1" + std::string(100, '\x01')},
  };
  for (const auto& c : cases) {
    ScratchDir::WriteFile("input", c.bytes);
    const int status = std::system((tool + " list input > out.txt 2> err.txt").c_str());
    // Exit code 1 is required exactly, so a crash or a shell that cannot find the tool does not
    // pass as a refusal.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.name;
    EXPECT_EQ(ScratchDir::ReadFile("out.txt"), "") << c.name;
    const std::string err = ScratchDir::ReadFile("err.txt");
    EXPECT_NE(err.find("input:0: not a model definition file"), std::string::npos) << c.name << ": " << err;
    EXPECT_EQ(err.find("records records"), std::string::npos) << err;
  }
}

}  // namespace
