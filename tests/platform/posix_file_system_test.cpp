// The machine's files never written through a link: each way of making or
// putting a file in place, with a link, a file or a directory already under
// the name it writes.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/file_replace.h"
#include "platform/posix/terminal_signals.h"
#include "platform/posix_file_system.h"
#include "scratch_dir.h"

namespace {

// What lies under a name before the code under test makes or puts a file there.
enum class Planted { Nothing, File, LinkToAFile, DanglingLink, Directory };

// The link targets are relative, so they resolve beside the link: "victim" is there from SetUp,
// "nowhere" is never made.
void Plant(Planted what, const char* name) {
  switch (what) {
    case Planted::Nothing: break;
    case Planted::File: ScratchDir::WriteFile(name, "there before"); break;
    case Planted::LinkToAFile: std::filesystem::create_symlink("victim", name); break;
    case Planted::DanglingLink: std::filesystem::create_symlink("nowhere", name); break;
    case Planted::Directory: std::filesystem::create_directory(name); break;
  }
}

struct PlaceCase {
  const char* name;
  Planted planted;
  // Whether each call is expected to succeed with that thing planted under the name.
  bool created, renamed, renamedNew, replaced;  // Create, Rename, RenameNoReplace, ReplaceFile
};

// With a plain file there, Create and RenameNoReplace refuse while Rename and ReplaceFile take its
// place; a link or a directory makes all four refuse.
const PlaceCase kPlaces[] = {
    {"nothing", Planted::Nothing, true, true, true, true},
    {"file", Planted::File, false, true, false, true},
    {"link_to_a_file", Planted::LinkToAFile, false, false, false, false},
    {"dangling_link", Planted::DanglingLink, false, false, false, false},
    {"directory", Planted::Directory, false, false, false, false},
};

class FilePlaceTest : public ::testing::TestWithParam<PlaceCase> {
 protected:
  void SetUp() override {
    ScratchDir::WriteFile("victim", "someone else's");
    ScratchDir::WriteFile("ours", "ours");
    Plant(GetParam().planted, "target");
  }
  // Runs after each case, so a write that followed a link shows whatever the call returned:
  // through the live link it would change "victim", through the dangling one it would bring
  // "nowhere" into being.
  void TearDown() override {
    EXPECT_EQ(ScratchDir::ReadFile("victim"), "someone else's");
    EXPECT_FALSE(std::filesystem::exists("nowhere"));
  }
  ScratchDir dir_;
  PosixFileSystem fs_;
};

TEST_P(FilePlaceTest, CreateMakesOnlyANewFile) {
  const int handle = fs_.Create("target");
  EXPECT_EQ(handle >= 0, GetParam().created);
  if (handle >= 0) {
    fs_.Close(handle);
  } else {
    EXPECT_EQ(fs_.LastError(), DosError::kFileExists);
  }
}

TEST_P(FilePlaceTest, RenameReplacesOnlyAFile) {
  EXPECT_EQ(fs_.Rename("ours", "target"), GetParam().renamed);
  if (!GetParam().renamed) {
    // Reached for the links and the directory only. A bare POSIX rename would replace a link, so
    // this refusal has to come from a check of what the name holds.
    EXPECT_EQ(fs_.LastError(), DosError::kNotAFile);
    EXPECT_TRUE(ScratchDir::Exists("ours"));
  }
}

TEST_P(FilePlaceTest, RenameNoReplaceReplacesNothing) {
  EXPECT_EQ(fs_.RenameNoReplace("ours", "target"), GetParam().renamedNew);
  if (!GetParam().renamedNew) {
    EXPECT_EQ(fs_.LastError(), DosError::kFileExists);
  }
}

TEST_P(FilePlaceTest, ReplaceFileWritesOnlyIntoAFilesPlace) {
  std::string why;
  EXPECT_EQ(ReplaceFile("target", {'n', 'e', 'w'}, why), GetParam().replaced);
  if (GetParam().replaced) {
    EXPECT_EQ(ScratchDir::ReadFile("target"), "new");
  } else {
    EXPECT_NE(why.find(", not a file"), std::string::npos) << why;
  }
  // symlink_status looks at the name itself, so even a dangling link left behind would count;
  // exists on the plain path would follow it and report nothing.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status("target.new")));
}

// The temporary name itself planted: taken away, never written through.
TEST_P(FilePlaceTest, CreateAnewTakesAwayWhatIsUnderTheName) {
  // SetUp has already planted under "target"; this case needs the same thing under the temporary
  // name instead.
  std::filesystem::remove("target");
  Plant(GetParam().planted, "target.new");
  const int handle = CreateAnew(fs_, "target.new");
  // A directory is the one thing not taken away, so only there is no handle given.
  EXPECT_EQ(handle >= 0, GetParam().planted != Planted::Directory);
  if (handle >= 0) {
    EXPECT_EQ(fs_.Write(handle, "x", 1), 1);
    fs_.Close(handle);
    EXPECT_FALSE(std::filesystem::is_symlink("target.new"));
    EXPECT_EQ(ScratchDir::ReadFile("target.new"), "x");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FilePlaceTest, ::testing::ValuesIn(kPlaces),
                         [](const ::testing::TestParamInfo<PlaceCase>& i) { return std::string(i.param.name); });


// A file grown to the file size limit (a quota, a supervisor's limit) is a
// full disk: the write fails and says so, and the program is not asked to end.
TEST(FileSizeLimit, AWritePastItIsADiskFullNotAnEndRequest) {
  ScratchDir dir;
  // Must come before the limit is lowered: writing past it raises SIGXFSZ, whose default action
  // ends the process.
  ASSERT_TRUE(InstallEndAndResizeHandlers());
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit limit = before;
  // Only the soft limit drops; the hard one stays, so the old value can be put back without
  // privilege.
  limit.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  PosixFileSystem fs;
  const int handle = fs.Create("grown");
  ASSERT_GE(handle, 0);
  // Twice the limit: the first 4096 bytes would fit, yet the write must report -1, not a short
  // count.
  const std::string bytes(8192, 'x');
  const long written = fs.Write(handle, bytes.data(), static_cast<long>(bytes.size()));
  // Taken before Close, which could set an error of its own.
  const int error = fs.LastError();
  fs.Close(handle);
  setrlimit(RLIMIT_FSIZE, &before);
  // Read while the handlers are still installed, and checked only after everything is put back.
  const int endSignal = PendingEndSignal();
  RemoveTerminalSignalHandlers();
  EXPECT_EQ(written, -1);
  EXPECT_EQ(error, DosError::kDiskFull);
  EXPECT_EQ(endSignal, 0);
}

}  // namespace
