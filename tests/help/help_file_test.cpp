/*
 * Checks the help index from parsing single fields up to finding a topic, on small files kept in
 * memory. Such a file starts with a five-character number, the offset where the index ends,
 * followed by 13-character records of topic (5), text offset (6) and line count (2). A topic's
 * text ends where the next record's text starts, so the last topic needs a closing record after
 * it.
 */
#include <gtest/gtest.h>

#include <string>

#include "help/help_file.h"
#include "platform/memory_file_system.h"

namespace {

TEST(HelpFile, FieldsAreDigitsAfterLeadingBlanks) {
  struct Case { const char* field; long value; };
  // A tab is no leading blank, and a blank after the digits spoils the field. Bad and empty fields
  // both give 0.
  const Case cases[] = {{"  123", 123}, {"00042", 42}, {"99999", 99999}, {"     ", 0}, {"", 0},
                        {"12a", 0},     {"-5", 0},     {" 1 2", 0},     {"12 ", 0}, {"\t12", 0}};
  for (const Case& c : cases) EXPECT_EQ(ParseHelpField(c.field), c.value) << '"' << c.field << '"';
}

TEST(HelpFile, RecordsEncodeRightAlignedAndDecodeBack) {
  EXPECT_EQ(EncodeHelpIndexEnd(44), "   44");
  // Full fields touch, here the offset 44 and the count 17, so decoding must cut by width and not
  // at blanks.
  EXPECT_EQ(EncodeHelpIndexRecord({1000, 44, 17}), " 1000    4417");
  EXPECT_EQ(EncodeHelpIndexRecord({9999, 123456, 5}), " 9999123456 5");
  const HelpIndexRecord r = DecodeHelpIndexRecord(" 2250  1234 9");
  EXPECT_EQ(r.TopicNumber, 2250);
  EXPECT_EQ(r.TextOffset, 1234);
  EXPECT_EQ(r.LineCount, 9);
}

// Help files laid out by hand: IndexEnd, records, text.
class HelpIndex : public ::testing::Test {
 protected:
  // A failed ASSERT_GE leaves only this function, not the calling test.
  void Load(const std::string& bytes) {
    files_.Put("T.HLP", std::vector<uint8_t>(bytes.begin(), bytes.end()));
    handle_ = files_.Open("T.HLP", OpenMode::Read);
    ASSERT_GE(handle_, 0);
  }
  bool Find(long topic, HelpTopicPlace& place) {
    long indexEnd = 0;
    if (ReadHelpIndexEnd(files_, handle_, indexEnd) != HelpIndexEndResult::Read) return false;
    return FindHelpTopic(files_, handle_, indexEnd, topic, place);
  }
  MemoryFileSystem files_;
  int handle_ = -1;
};

// Two topics: 1000 at 44 ("AB\r\n"), 2000 at 48 ("C\r\n"), closing at 51.
const std::string kTwoTopics = std::string("   44") + " 1000    44 3" + " 2000    48 2" + "    0    51 0" + "AB\r\nC\r\n";

TEST_F(HelpIndex, FindsEachTopicWithItsEndAndLimit) {
  Load(kTwoTopics);
  HelpTopicPlace place;
  ASSERT_TRUE(Find(1000, place));
  EXPECT_EQ(place.TextOffset, 44);
  EXPECT_EQ(place.EndOffset, 48);
  EXPECT_EQ(place.LineCountLimit, 3);
  // The read comes before the next lookup, which moves the file's position.
  char c = 0;
  EXPECT_EQ(files_.Read(handle_, &c, 1), 1);  // positioned at the text
  EXPECT_EQ(c, 'A');
  ASSERT_TRUE(Find(2000, place));
  EXPECT_EQ(place.TextOffset, 48);
  EXPECT_EQ(place.EndOffset, 51);
  EXPECT_FALSE(Find(3000, place));
}

TEST_F(HelpIndex, DamagedIndexesFindNothingOrStayInsideTheFile) {
  // A topic counts only if its own record and the next lie whole inside IndexEnd and the file: 5 +
  // 2 * 13 = 31 is just enough for topic 1000. A start past the file is refused, but an end is
  // pulled into range: 99999 becomes the file size 35, and 20 becomes the start 33.
  struct Case { const char* what; std::string file; long topic; bool found; long start, end; };
  const Case cases[] = {
      // IndexEnd cuts the second topic's closing record off.
      {"record past IndexEnd", "   31" + kTwoTopics.substr(5), 2000, false, 0, 0},
      {"record ending at IndexEnd counts", "   31" + kTwoTopics.substr(5), 1000, true, 44, 48},
      {"IndexEnd not a number", "  4x4" + kTwoTopics.substr(5), 1000, false, 0, 0},
      {"file ends inside the index", kTwoTopics.substr(0, 30), 2000, false, 0, 0},
      {"file ends inside the closing record", kTwoTopics.substr(0, 40), 2000, false, 0, 0},
      {"text starts past the end", "   31 1000  9999 3    0    40 0AB\r\n", 1000, false, 0, 0},
      {"text ends past the end", "   31 1000    31 3    0 99999 0AB\r\n", 1000, true, 31, 35},
      {"text ends before it starts", "   31 1000    33 3    0    20 0AB\r\n", 1000, true, 33, 33},
      {"only a closing record", "   18    0    18 0", 0, false, 0, 0},
      {"huge IndexEnd", "99999" + kTwoTopics.substr(5), 2000, true, 48, 51},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Load(c.file);
    HelpTopicPlace place;
    EXPECT_EQ(Find(c.topic, place), c.found);
    if (c.found) {
      EXPECT_EQ(place.TextOffset, c.start);
      EXPECT_EQ(place.EndOffset, c.end);
    }
  }
}

TEST_F(HelpIndex, EmptyFileIsToldApart) {
  Load("");
  long indexEnd = -1;
  EXPECT_EQ(ReadHelpIndexEnd(files_, handle_, indexEnd), HelpIndexEndResult::Empty);
  // Three bytes are fewer than the field's five, yet they are parsed as they are; only a file of
  // no bytes counts as empty.
  Load("  7");
  EXPECT_EQ(ReadHelpIndexEnd(files_, handle_, indexEnd), HelpIndexEndResult::Read);
  EXPECT_EQ(indexEnd, 7);
  EXPECT_EQ(ReadHelpIndexEnd(files_, 99, indexEnd), HelpIndexEndResult::Failed);
}

}  // namespace
