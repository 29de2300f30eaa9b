/*
 * Checks the help compiler both through its functions and through the hlptool program run by the
 * shell. Source text goes through ParseHelpSource and CheckHelpSource, then BuildHelpFile turns it
 * into bytes, and ReadHelpFile and ListHelpSource lead back to topics and text, so the round trip
 * can be compared at each stage. The viewer's own index functions read a built file as well, which
 * ties the builder to its real reader. Errors gather in a HelpDiagnostics that parsing and
 * checking share, and the tests rely on their order.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "help/help_file.h"
#include "help_source.h"
#include "platform/memory_file_system.h"
#include "scratch_dir.h"

namespace {

HelpTopic Topic(const std::vector<std::string>& lines) { return {"test.hls", 1, 1000, lines}; }

std::vector<std::string> Lines(int n, const char* prefix = "line ") {
  std::vector<std::string> v;
  for (int i = 1; i <= n; ++i) v.push_back(prefix + std::to_string(i));
  return v;
}

// Takes the first list by value, so the caller's list is not changed and calls can be nested.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The viewer's own page count from the recorded line count.
int ViewerPages(int lineCount) { return (lineCount - 1) / 15 + ((lineCount - 1) % 15 != 0 ? 1 : 0); }

// The viewer knows a topic's pages only from the line count in the index, so the count is raised
// when page breaks make pages short. Three lines, a break and three lines show 6 lines; a count of
// 7 would give ViewerPages 6 / 15 = 0 and a remainder, one page. The count 17 gives 16 / 15 = 1
// and a remainder, two pages. Three short pages need 32 in the same way.
TEST(HelpPaging, LineCountMakesTheViewersPageIndicatorRight) {
  struct Case { const char* what; std::vector<std::string> lines; int shown, pages, lineCount; };
  const Case cases[] = {
      {"one line", Lines(1), 1, 1, 2},
      {"fourteen lines", Lines(14), 14, 1, 15},
      {"a full page", Lines(15), 15, 1, 16},
      {"one line over", Lines(16), 16, 2, 17},
      {"two full pages", Lines(30), 30, 2, 31},
      {"break after three", Join(Join(Lines(3), {"."}), Lines(3)), 6, 2, 17},
      {"break after a full page adds none", Join(Join(Lines(15), {"."}), Lines(1)), 16, 2, 17},
      {"break at the end", Join(Lines(3), {"."}), 3, 1, 4},
      {"three short pages", Join(Join(Join(Lines(2), {"."}), Join(Lines(2), {"."})), Lines(2)), 6, 3, 32},
      {"a first line with a dot is text", {".", "a"}, 2, 1, 3},
      {"the longest topic", Lines(98), 98, 7, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HelpPaging p = PageTopic(Topic(c.lines));
    EXPECT_EQ(p.shownLines, c.shown);
    EXPECT_EQ(p.pages, c.pages);
    EXPECT_EQ(p.indexLineCount, c.lineCount);
    // The expected counts in the table are cross-checked with the viewer's formula, so a wrong
    // number in the table does not pass unseen.
    EXPECT_EQ(ViewerPages(p.indexLineCount), p.pages);
    EXPECT_GE(p.indexLineCount, p.shownLines + 1);  // no line is cut
  }
}

// Each oddity here has its counterpart in the expected lines of the round trip test: blanks at
// line ends and blank lines at a topic's end go, CR LF ends a line like LF, a dot line after the
// first becomes a bare ".", and a dot on the first line is text. The doubled backslashes leave
// \x01 as an escape for the parser to decode, while the one in C:\VX27 is kept.
const char* const kSource =
    "@# Help for tests\n"
    "\n"
    "@topic 1000 Main menu\n"
    "MAIN MENU\n"
    "\n"
    "  F2  Service    \n"
    ".\n"
    "Second page: Español, Français, \\x01 and C:\\VX27\n"
    "\n"
    "\n"
    "@topic 2250\n"
    "Modulation\r\n"
    ".ends with a break\n"
    "@topic 9999\n"
    ".A first line starting with a dot\n";

// For source that must have no faults. It uses EXPECT because gtest's ASSERT macros return without
// a value and so do not compile in a function that returns one.
HelpSource ParseClean(const std::string& text) {
  HelpDiagnostics diag{"test.hls", {}};
  HelpSource source = ParseHelpSource(text, diag);
  CheckHelpSource(source, diag);
  EXPECT_TRUE(diag.errors.empty()) << ::testing::PrintToString(diag.errors);
  return source;
}

// Compares numbers and text only. The sizes are asserted first, since the loop indexes both lists
// by the length of the first.
void ExpectSameTopics(const HelpSource& a, const HelpSource& b) {
  ASSERT_EQ(a.topics.size(), b.topics.size());
  for (size_t i = 0; i < a.topics.size(); ++i) {
    EXPECT_EQ(a.topics[i].number, b.topics[i].number);
    EXPECT_EQ(a.topics[i].lines, b.topics[i].lines) << "topic " << a.topics[i].number;
  }
}

TEST(HelpSource, SourceBinaryListingRoundTrip) {
  const HelpSource source = ParseClean(kSource);
  ASSERT_EQ(source.topics.size(), 3u);
  // The accented letters arrive as UTF-8 and are kept as single PC code page bytes. The literal is
  // split after \x87 because the "a" that follows is a hex digit and would be taken into the
  // escape.
  EXPECT_EQ(source.topics[0].lines,
            (std::vector<std::string>{"MAIN MENU", "", "  F2  Service", ".",
                                      "Second page: Espa\xA4ol, Fran\x87" "ais, \x01 and C:\\VX27"}));
  EXPECT_EQ(source.topics[1].lines, (std::vector<std::string>{"Modulation", "."}));
  EXPECT_EQ(source.topics[2].lines, (std::vector<std::string>{".A first line starting with a dot"}));

  const std::vector<uint8_t> bytes = BuildHelpFile(source);
  HelpDiagnostics diag{"test.hlp", {}};
  const HelpSource binary = ReadHelpFile(bytes, diag);
  EXPECT_TRUE(diag.errors.empty()) << ::testing::PrintToString(diag.errors);
  ExpectSameTopics(source, binary);
  const HelpSource relisted = ParseClean(ListHelpSource(binary));
  ExpectSameTopics(source, relisted);
  // Equal bytes show that the listing loses nothing that the builder uses.
  EXPECT_EQ(BuildHelpFile(relisted), bytes);
}

TEST(HelpSource, BuiltFileHasTheIndexLayout) {
  const std::vector<uint8_t> bytes = BuildHelpFile(ParseClean("@topic 1000\nHi\n"));
  // The file opens with 5 characters giving the index's end, then records of 13: number in 5, text
  // offset in 6, line count in 2. With one topic and the closing record the index ends at 5 + 2 *
  // 13 = 31, where the text starts; "Hi" and its CR LF take 4 bytes, so the closing record says
  // 35.
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), std::string("   31") + " 1000    31 2" + "99999    35 0" + "Hi\r\n");
}

// The viewer's reader finds every topic of a built file where the builder put it.
TEST(HelpSource, ViewerReaderFindsEveryTopic) {
  const HelpSource source = ParseClean(kSource);
  MemoryFileSystem files;
  files.Put("VX27.HLP", BuildHelpFile(source));
  const int handle = files.Open("VX27.HLP", OpenMode::Read);
  long indexEnd = 0;
  ASSERT_EQ(ReadHelpIndexEnd(files, handle, indexEnd), HelpIndexEndResult::Read);
  const std::vector<uint8_t>& bytes = files.Get("VX27.HLP");
  for (const HelpTopic& t : source.topics) {
    HelpTopicPlace place;
    ASSERT_TRUE(FindHelpTopic(files, handle, indexEnd, t.number, place)) << t.number;
    std::string expected;
    for (const std::string& l : t.lines) expected += l + "\r\n";
    // EndOffset is exclusive, and each line carries its CR LF in the file, the last one too.
    EXPECT_EQ(std::string(bytes.begin() + place.TextOffset, bytes.begin() + place.EndOffset), expected);
    EXPECT_EQ(place.LineCountLimit, PageTopic(t).indexLineCount);
  }
  HelpTopicPlace place;
  // No topic 1300 stands in the source, so the search must fail and not settle for a neighbour.
  EXPECT_FALSE(FindHelpTopic(files, handle, indexEnd, 1300, place));
  EXPECT_FALSE(FindHelpTopic(files, handle, indexEnd, 99999, place));  // the closing record
}

TEST(HelpSource, ErrorsNameTheLineAndTheFault) {
  struct Case { std::string source; const char* message; };
  // Each message is compared as the beginning of the first error, so a row may leave off the tail
  // of a long one. Some faults come from the parser and others from the check that follows it.
  const Case cases[] = {
      {"Text\n", "test.hls:1: text before the first @topic"},
      {"@topic\n", "test.hls:1: expected \"@topic NUMBER\" with a number from 0 to 65535"},
      {"@topic 65536\nA\n", "test.hls:1: expected \"@topic NUMBER\""},
      {"@topic 12a\nA\n", "test.hls:1: expected \"@topic NUMBER\""},
      {"@topic 1\n" + std::string(78, 'x') + "\n", "test.hls:2: line of 78 characters; a help line holds 77"},
      {"@topic 1\nA\tB\n", "test.hls:2: control character 9"},
      {"@topic 1\nbox \u2500\n", "test.hls:2: character \"\u2500\" has no PC code"},
      {"@topic 1\nA\\x0DB\n", "test.hls:2: a line cannot hold a carriage return or line feed"},
      {"@topic 1\nA\n@topic 1\nB\n", "test.hls:3: topic 1 given twice"},
      {"@topic 1\n\n\n@topic 2\nB\n", "test.hls:1: topic 1 has no text"},
      {"@topic 1\nA\n.\n.\nB\n", "test.hls:1: topic 1 has two page breaks in a row"},
  };
  for (const Case& c : cases) {
    HelpDiagnostics diag{"test.hls", {}};
    const HelpSource source = ParseHelpSource(c.source, diag);
    // The check runs only on source that parsed, so the first error is the fault the row is about
    // and not a consequence of it.
    if (diag.errors.empty()) CheckHelpSource(source, diag);
    ASSERT_FALSE(diag.errors.empty()) << c.message;
    EXPECT_EQ(diag.errors[0].substr(0, std::string(c.message).size()), c.message) << diag.errors[0];
  }
  std::string tooLong = "@topic 5\n";
  // 99 lines would need the count 100, which does not fit the index's two characters; 98 lines
  // with the count 99 is the longest that does.
  for (int i = 0; i < 99; ++i) tooLong += "x\n";
  HelpDiagnostics diag{"test.hls", {}};
  CheckHelpSource(ParseHelpSource(tooLong, diag), diag);
  ASSERT_EQ(diag.errors.size(), 1u);
  EXPECT_EQ(diag.errors[0], "test.hls:1: topic 5 is too long for the index to count (99 lines on 7 pages)");
}

TEST(HelpSource, DamagedBinaryIsTold) {
  const std::vector<uint8_t> good = BuildHelpFile(ParseClean("@topic 1\nA\n@topic 2\nB\n"));
  std::vector<uint8_t> twice = good;
  // 5 characters of index end, 13 of the first record and 4 more lead to the last digit of the
  // second record's number.
  twice[5 + 13 + 4] = '1';  // topic 2 becomes a second topic 1
  HelpDiagnostics diag{"t.hlp", {}};
  ReadHelpFile(twice, diag);
  ASSERT_EQ(diag.errors.size(), 1u);
  EXPECT_EQ(diag.errors[0], "t.hlp:0: topic 1 is in the index twice; the viewer finds only the first");

  HelpDiagnostics empty{"t.hlp", {}};
  ReadHelpFile({}, empty);
  ASSERT_EQ(empty.errors.size(), 1u);
  EXPECT_EQ(empty.errors[0], "t.hlp:0: the file is empty");
}

TEST(HelpToolCommand, BuildListBuildGivesTheSameFile) {
  ScratchDir dir;
  ScratchDir::WriteFile("help.hls", kSource);
  // The tool gets bare file names, so the shell's commands and the WriteFile and ReadFile calls
  // must work in the same directory.
  const std::string tool = std::string(VX_BINARY_DIR) + "/tools/hlptool/hlptool";
  ASSERT_EQ(std::system((tool + " build help.hls -o A.HLP").c_str()), 0);
  ASSERT_EQ(std::system((tool + " list A.HLP > listed.hls").c_str()), 0);
  ASSERT_EQ(std::system((tool + " build listed.hls -o B.HLP").c_str()), 0);
  EXPECT_EQ(ScratchDir::ReadFile("A.HLP"), ScratchDir::ReadFile("B.HLP"));
  ASSERT_EQ(std::system((tool + " index A.HLP > index.txt").c_str()), 0);
  EXPECT_EQ(ScratchDir::ReadFile("index.txt").substr(0, 28), "topic  offset     end  lines");

  // Several sources make one file; a topic in two of them is refused.
  ScratchDir::WriteFile("one.hls", "@topic 1\nA\n");
  ScratchDir::WriteFile("two.hls", "@# second\n@topic 2\nB\n");
  ASSERT_EQ(std::system((tool + " build one.hls two.hls -o C.HLP").c_str()), 0);
  HelpDiagnostics diag{"C.HLP", {}};
  const std::string c = ScratchDir::ReadFile("C.HLP");
  const HelpSource both = ReadHelpFile(std::vector<uint8_t>(c.begin(), c.end()), diag);
  ASSERT_EQ(both.topics.size(), 2u);
  EXPECT_EQ(both.topics[1].lines, std::vector<std::string>{"B"});
  EXPECT_NE(std::system((tool + " check one.hls two.hls one.hls 2> twice.txt").c_str()), 0);
  EXPECT_EQ(ScratchDir::ReadFile("twice.txt"), "one.hls:1: topic 1 given twice\n");

  ScratchDir::WriteFile("bad.hls", "@topic 1\n@topic 1\nA\n");
  EXPECT_NE(std::system((tool + " check bad.hls 2> errors.txt").c_str()), 0);
  // Both faults are told in one run, in the order of their lines, so checking does not stop at the
  // first.
  EXPECT_EQ(ScratchDir::ReadFile("errors.txt"), "bad.hls:1: topic 1 has no text\nbad.hls:2: topic 1 given twice\n");
}

// Help and version are asked for, not mistakes: standard output and success.
TEST(HelpToolCommand, HelpAndVersionGoToStandardOutput) {
  ScratchDir dir;
  const std::string tool = std::string(VX_BINARY_DIR) + "/tools/hlptool/hlptool";
  const struct {
    const char* args;
    const char* starts;
  } cases[] = {{"--help", "usage: hlptool "}, {"--version", "hlptool (vxtool " VX_PACKAGE_VERSION ")\n"}};
  for (const auto& c : cases) {
    const int status = std::system((tool + " " + c.args + " > out.txt 2> err.txt").c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.args;
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    EXPECT_EQ(ScratchDir::ReadFile("out.txt").rfind(c.starts, 0), 0u) << c.args << ": " << ScratchDir::ReadFile("out.txt");
    EXPECT_EQ(ScratchDir::ReadFile("err.txt"), "") << c.args;
  }
}

// A file of another kind is refused with a reason, never listed as nothing.
TEST(HelpToolCommand, ListOfAnotherKindOfFileFails) {
  ScratchDir dir;
  const std::string tool = std::string(VX_BINARY_DIR) + "/tools/hlptool/hlptool";
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"text", "hello world, this is a plain text file of some length\n"},
      {"binary", std::string(3000, '\x5A')},
      {"other", "VX27" + std::string(100, '\x01')},
  };
  for (const auto& c : cases) {
    ScratchDir::WriteFile("input", c.bytes);
    const int status = std::system((tool + " list input > out.txt 2> err.txt").c_str());
    // The status word is taken apart so that a tool ended by a signal, or one the shell could not
    // find, does not count as a refusal.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.name;
    EXPECT_EQ(ScratchDir::ReadFile("out.txt"), "") << c.name;
    const std::string err = ScratchDir::ReadFile("err.txt");
    EXPECT_NE(err.find("input:0: not a help file"), std::string::npos) << c.name << ": " << err;
    // Guards the wording of the reason against a doubled word.
    EXPECT_EQ(err.find("records records"), std::string::npos) << err;
  }
}

}  // namespace
