// Why an archive is not restored, from the file's bytes to vxlink's words:
// English as it always read, every other language in its own words around
// the same data.
#include "files/archive_words.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "case_names.h"
#include "english_left.h"
#include "files/configuration.h"
#include "files/texts.h"
#include "radioinfo/archive_restore.h"

namespace {

// Builds a sound archive afresh on each call, so a case can spoil one thing and know that nothing
// else is wrong. The checksum is computed last because it depends on the block.
BlockArchive LowPortBlock() {
  BlockArchive a;
  a.model = "VX27";
  a.serial = "527H041902";
  a.address = 0xB667;
  a.block.assign(44, 0x5A);
  a.checksum = ChecksumOf(a.block);
  return a;
}

// One bad archive and its expected refusal. The file is built by a function when the test runs,
// and data lists the pieces of the sentence that must appear unchanged in each language.
struct Case {
  const char* name;
  std::function<std::vector<uint8_t>()> bytes;
  ArchiveFault fault;
  const char* english;
  std::vector<std::string> data;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    {"Empty", [] { return std::vector<uint8_t>{}; }, ArchiveFault::NotAnArchive, "not a radio block archive", {}},
    {"AnotherFile",
     [] {
       std::vector<uint8_t> b = EncodeBlockArchive(LowPortBlock());
       b[0] = 'P';
       return b;
     },
     ArchiveFault::NotAnArchive, "not a radio block archive", {}},
    {"Truncated",
     [] {
       std::vector<uint8_t> b = EncodeBlockArchive(LowPortBlock());
       b.pop_back();
       return b;
     },
     ArchiveFault::WrongLength, "archive is truncated or has a wrong block length", {}},
    {"BlockLengthZero",
     [] {
       std::vector<uint8_t> b = EncodeBlockArchive(LowPortBlock());
       // Bytes 28 and 29 hold the block length, so the header now claims 0 bytes while 44 still
       // follow.
       b[28] = b[29] = 0;
       return b;
     },
     ArchiveFault::WrongLength, "archive is truncated or has a wrong block length", {}},
    {"NotABlockTheProgramArchives",
     [] {
       BlockArchive a = LowPortBlock();
       a.block.pop_back();
       // The checksum is renewed for the 43 remaining bytes. Otherwise the case could be refused
       // for its checksum instead of its size.
       a.checksum = ChecksumOf(a.block);
       return EncodeBlockArchive(a);
     },
     ArchiveFault::NotArchivedBlock, "it holds 43 bytes at B667, not a block the program archives", {"43", "B667"}},
    {"ChecksumApart",
     [] {
       BlockArchive a = LowPortBlock();
       ++a.checksum;
       return EncodeBlockArchive(a);
     },
     ArchiveFault::ChecksumMismatch, "its checksum does not match its block", {}},
};

// Words a language shares with English.
const std::set<std::string> kSameInBoth[] = {{}, {"radio", "bytes"}, {"radio", "archive"}};

class ArchiveWordsTest : public ::testing::TestWithParam<Case> {
 protected:
  // The language is global, so it is put back to the default for whichever test runs next.
  void TearDown() override { gConfig = ConfigRecord{}; }
};

TEST_P(ArchiveWordsTest, EachRefusalIsToldInEveryLanguage) {
  const Case& c = GetParam();
  BlockArchive archive;
  ArchiveProblem why;
  // A fatal check, since the fault read below means something only when the archive was refused.
  ASSERT_FALSE(CheckBlockArchive(c.bytes(), archive, why));
  EXPECT_EQ(why.fault, c.fault);
  gConfig = ConfigRecord{};
  EXPECT_EQ(ArchiveProblemSentence(why), c.english);
  // Languages count from 1 and 1 is English, so the translations start at 2.
  for (int language = 2; language <= kLanguageCount; ++language) {
    gConfig.Language = static_cast<uint16_t>(language);
    const std::string sentence = ArchiveProblemSentence(why);
    EXPECT_NE(sentence, c.english) << language;
    for (const std::string& d : c.data) EXPECT_NE(sentence.find(d), std::string::npos) << d << " in " << sentence;
    // The table counts from 0, so language 2 uses entry 1, which allows "radio" and "bytes". A
    // language added to the program needs its own entry here.
    const std::vector<std::string> left = english_left::Left(c.english, sentence, kSameInBoth[language - 1], c.data);
    EXPECT_TRUE(left.empty()) << sentence << ": English left: " << ::testing::PrintToString(left);
  }
}

INSTANTIATE_TEST_SUITE_P(BadArchives, ArchiveWordsTest, ::testing::ValuesIn(kCases), CaseName());

TEST(ArchiveWords, NothingToTellWhenTheArchiveIsTaken) {
  EXPECT_EQ(ArchiveProblemSentence(ArchiveProblem{}), "");
}

}  // namespace
