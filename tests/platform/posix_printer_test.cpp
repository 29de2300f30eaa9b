/*
 * Checks how a printer object picks its output, reports failures and explains them, and separately
 * how port lines become status bits. The fixture moves into a scratch directory, so a relative
 * name such as VX27.PRN lands there and is removed afterwards. Most tests build a PosixPrinter,
 * look at Status, send bytes through Print or Write, then read back the file or the problem line.
 * The printer's bits also tell of readiness, so results are masked with kFailureBits before
 * comparing.
 */
#include <gtest/gtest.h>

#include <linux/lp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "files/place_line.h"
#include "platform/posix/posix_printer.h"

namespace {

constexpr uint8_t kFailureBits = kPrinterTimeout | kPrinterIoError | kPrinterOutOfPaper;

// Each test runs in a fresh scratch directory, the current directory while it runs.
class PosixPrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so the pattern has to be a writable array and not a
    // string literal.
    char pattern[] = "/tmp/vx-printer-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // The old directory is noted before chdir, because TearDown must go back to it before it
    // deletes the scratch directory.
    oldDir_ = cwd;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    EXPECT_EQ(chdir(oldDir_.c_str()), 0);
    std::filesystem::remove_all(dir_);
  }
  // A file that cannot be opened reads as an empty string, so a missing file shows up as a
  // mismatch with the expected text.
  static std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Collects the status bits of every byte with OR and goes on after a failure, so an error on an
  // early byte is not hidden by a later success.
  static uint8_t Print(PosixPrinter& p, const std::string& text) {
    uint8_t status = 0;
    for (char c : text) status |= p.Write(static_cast<uint8_t>(c));
    return status;
  }
  std::string dir_, oldDir_;
};

}  // namespace

TEST_F(PosixPrinterTest, WithoutAPathPrintsIntoTheModelsPrintFile) {
  PosixPrinter first("", "VX27");
  EXPECT_EQ(first.Path(), "VX27.PRN");
  EXPECT_EQ(first.Status() & kFailureBits, 0);
  EXPECT_EQ(Print(first, "Page one\r\n\f") & kFailureBits, 0);

  // A later job, even of another run of the program, adds to what is there.
  PosixPrinter second("", "VX27");
  EXPECT_EQ(second.Status() & kFailureBits, 0);
  EXPECT_EQ(Print(second, std::string("two\0", 4)) & kFailureBits, 0);
  // The length 15 is given because the text ends in a zero byte: 8 for "Page one", 3 for \r\n\f, 3
  // for "two" and 1 for the zero. Both printers are still alive here, so the bytes must reach the
  // file without waiting for a destructor.
  EXPECT_EQ(Contents("VX27.PRN"), std::string("Page one\r\n\ftwo\0", 15));
}

TEST_F(PosixPrinterTest, AGivenFileIsAppendedTo) {
  { std::ofstream("report.txt") << "earlier\n"; }
  // The stream above was a temporary, so its text is already flushed and the file closed when the
  // printer gets the path.
  PosixPrinter p("report.txt", "VX29");
  EXPECT_EQ(p.Status() & kFailureBits, 0);
  EXPECT_EQ(Print(p, "later") & kFailureBits, 0);
  EXPECT_EQ(Contents("report.txt"), "earlier\nlater");
}

TEST_F(PosixPrinterTest, AFileThatCannotBeWrittenIsAnIoError) {
  std::filesystem::create_directory("a-directory");
  // One path fails because its parent directory is missing, the other because it names a
  // directory. Both must give the I/O error bit alone, from Status before anything is written and
  // again from Write.
  for (const char* path : {"no-such-dir/out.prn", "a-directory"}) {
    PosixPrinter p(path, "VX27");
    EXPECT_EQ(p.Status() & kFailureBits, kPrinterIoError) << path;
    EXPECT_EQ(p.Write('x') & kFailureBits, kPrinterIoError) << path;
  }
}

// "Printer Not Ready." gets the path and why on its free second line.
TEST_F(PosixPrinterTest, APrinterThatCannotBeOpenedSaysWhy) {
  std::filesystem::create_directory("a-directory");
  // The long path is cut from the front, keeping its telling end: a space, "..", the last 18
  // characters and the 16 of " Does Not Exist." make exactly 37. In the last path the escape
  // character becomes '?', so a file name cannot send control sequences to the screen.
  const struct {
    const char* path;
    const char* problem;
  } cases[] = {
      {"no-such-dir/out.prn", " no-such-dir/out.prn Does Not Exist."},
      {"a-directory", " a-directory Is A Folder."},
      {"/a/long/way/to/a/printer/file/that/is/not/here.prn", " ..at/is/not/here.prn Does Not Exist."},
      {"bad\x1b[2J/x", " bad?[2J/x Does Not Exist."},
  };
  for (const auto& c : cases) {
    PosixPrinter p(c.path, "VX27");
    EXPECT_EQ(p.Status() & kFailureBits, kPrinterIoError) << c.path;
    EXPECT_EQ(PrinterProblemLine(p.Problem()), c.problem);
    EXPECT_LE(PrinterProblemLine(p.Problem()).size(), 37u);
  }
  PosixPrinter fine("out.prn", "VX27");
  fine.Status();
  EXPECT_EQ(PrinterProblemLine(fine.Problem()), "");
}

// A link under the print file's name is followed only to a device, and a
// hard link (another name of someone's file) not at all: the print never
// goes into a file someone pointed it at.
TEST_F(PosixPrinterTest, ALinkIsFollowedOnlyToADevice) {
  { std::ofstream("victim") << "someone else's"; }
  std::filesystem::create_directory("a-directory");
  const struct {
    const char* target;
    bool hard;
    bool printed;
  } cases[] = {{"victim", false, false},
               {"nowhere", false, false},
               {"a-directory", false, false},
               {"/dev/null", false, true},
               {"victim", true, false}};
  for (const auto& c : cases) {
    // Removes the link of the previous round and not its target; on the first round there is
    // nothing to remove, which is no error.
    std::filesystem::remove("VX27.PRN");
    if (c.hard) {
      std::filesystem::create_hard_link(c.target, "VX27.PRN");
    } else {
      std::filesystem::create_symlink(c.target, "VX27.PRN");
    }
    PosixPrinter p("", "VX27");
    EXPECT_EQ(p.Status() & kFailureBits, c.printed ? 0 : kPrinterIoError) << c.target;
    EXPECT_EQ(Print(p, "page") & kFailureBits, c.printed ? 0 : kPrinterIoError) << c.target;
    EXPECT_EQ(PrinterProblemLine(p.Problem()), c.printed ? "" : " VX27.PRN Is A Link, Not A Printer.") << c.target;
  }
  EXPECT_EQ(Contents("victim"), "someone else's");
  // Opening a dangling link for creation would make its target, so the target's absence shows the
  // link was not followed.
  EXPECT_FALSE(std::filesystem::exists("nowhere"));
}

TEST_F(PosixPrinterTest, ADeviceWithoutRoomForOutputIsOutOfPaper) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  PosixPrinter p("/dev/full", "VX27");
  EXPECT_EQ(p.Status() & kFailureBits, 0);  // a device that tells no status is ready
  // Writes to /dev/full fail for lack of space, which is reported as paper running out and not as
  // a general I/O error. Status cannot foresee this, so the first Write is where it appears.
  EXPECT_EQ(p.Write('x') & kFailureBits, kPrinterOutOfPaper);
}

TEST_F(PosixPrinterTest, ADeviceThatTakesOutputIsReady) {
  PosixPrinter p("/dev/null", "VX27");
  EXPECT_EQ(p.Status() & kFailureBits, 0);
  EXPECT_EQ(Print(p, "hello") & kFailureBits, 0);
  // A given path replaces the model's print file, so no VX27.PRN may appear beside it.
  EXPECT_FALSE(std::filesystem::exists("VX27.PRN"));
}

TEST(PrinterPortLines, ReadAsThePrinterBiosReportedThem) {
  // Busy, acknowledge and error are active when their line bit is clear: "ready" has LP_PBUSY,
  // LP_PACK and LP_PERRORP all set. Paper out and selected are active when set. The "off line" row
  // has a good error line yet still wants the I/O error bit, because a printer that is not
  // selected counts as failed.
  const struct {
    const char* what;
    int lines;
    uint8_t want;
  } cases[] = {
      {"ready", LP_PBUSY | LP_PACK | LP_PSELECD | LP_PERRORP, kPrinterNotBusy | kPrinterSelected},
      {"busy", LP_PACK | LP_PSELECD | LP_PERRORP, kPrinterSelected},
      {"acknowledging", LP_PBUSY | LP_PSELECD | LP_PERRORP, kPrinterNotBusy | kPrinterAcknowledge | kPrinterSelected},
      {"out of paper", LP_PBUSY | LP_PACK | LP_POUTPA | LP_PSELECD,
       kPrinterNotBusy | kPrinterOutOfPaper | kPrinterSelected | kPrinterIoError},
      {"error line", LP_PBUSY | LP_PACK | LP_PSELECD, kPrinterNotBusy | kPrinterSelected | kPrinterIoError},
      {"off line", LP_PBUSY | LP_PACK | LP_PERRORP, kPrinterNotBusy | kPrinterIoError},
  };
  for (const auto& c : cases) EXPECT_EQ(PrinterStatusFromPortLines(c.lines), c.want) << c.what;
}
