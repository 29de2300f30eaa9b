/*
 * Checks the radio block archive from its checksum and byte layout up to the file written on disk.
 * The tests start from one sample archive, which they encode, decode, spoil or write. Those that
 * write install a platform with real disk access, choose the folder through the global
 * configuration and take the platform away again before it is destroyed. A successful write
 * returns the path used and a failed one returns an empty string, after which a separate call
 * supplies the line for the user.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "files/block_archive.h"
#include "files/configuration.h"
#include "platform/headless/headless_platform.h"
#include "scratch_dir.h"

namespace {

// The fixed date and time make the file name predictable: 22 September 1995, 09:05:00 gives
// 19950922_090500. The block bytes add up to 256, so the checksum that brings their sum to zero in
// one byte is 0.
BlockArchive Sample() {
  BlockArchive a;
  a.model = "VX27";
  a.serial = "A123456789";
  a.address = 0xB640;
  a.block = {1, 2, 3, 250};
  a.checksum = ChecksumOf(a.block);
  a.year = 1995; a.month = 9; a.day = 22; a.hour = 9; a.minute = 5; a.second = 0;
  return a;
}

// The four bytes add up to 293, which leaves 37 in one byte. The checksum must therefore be 219,
// because 37 + 219 = 256 wraps to 0.
TEST(BlockArchive, ChecksumMakesTheBlockSumToZero) {
  const std::vector<uint8_t> block = {0x10, 0x20, 0xF0, 0x05};
  // The running sum starts from the checksum, so adding the block must end at zero.
  uint8_t sum = ChecksumOf(block);
  for (uint8_t b : block) sum = static_cast<uint8_t>(sum + b);
  EXPECT_EQ(sum, 0);
  EXPECT_EQ(ChecksumOf({}), 0);
}

TEST(BlockArchive, EncodeDecodeRoundTrip) {
  const BlockArchive a = Sample();
  const std::vector<uint8_t> bytes = EncodeBlockArchive(a);
  // The header is followed by the four block bytes and one checksum byte.
  ASSERT_EQ(bytes.size(), kArchiveHeaderSize + 4 + 1);
  BlockArchive b;
  ArchiveProblem why;
  ASSERT_TRUE(DecodeBlockArchive(bytes, b, why));
  EXPECT_EQ(b.model, "VX27");
  EXPECT_EQ(b.serial, "A123456789");
  EXPECT_EQ(b.address, 0xB640);
  EXPECT_EQ(b.block, a.block);
  EXPECT_EQ(b.checksum, a.checksum);
  EXPECT_EQ(b.year, 1995);
  EXPECT_EQ(b.second, 0);
}

TEST(BlockArchive, RejectsWhatIsNotAWholeArchive) {
  const std::vector<uint8_t> good = EncodeBlockArchive(Sample());
  // In order: an empty file, one that lacks its last byte, and two good copies that are spoiled
  // below. The expected faults follow the same order.
  std::vector<std::vector<uint8_t>> bad = {{}, {good.begin(), good.end() - 1}, good, good};
  bad[2][0] = 'X';     // not the magic
  bad[3][28] = 0;      // block length 0
  const ArchiveFault told[] = {ArchiveFault::NotAnArchive, ArchiveFault::WrongLength, ArchiveFault::NotAnArchive,
                               ArchiveFault::WrongLength};
  for (size_t i = 0; i < bad.size(); ++i) {
    SCOPED_TRACE(i);
    BlockArchive b;
    ArchiveProblem why;
    EXPECT_FALSE(DecodeBlockArchive(bad[i], b, why));
    EXPECT_EQ(why.fault, told[i]);
  }
}

TEST(BlockArchive, FileNameNeverLeavesTheArchiveDirectory) {
  BlockArchive a = Sample();
  EXPECT_EQ(ArchiveFileName(a), "A123456789_B640_19950922_090500.ARC");
  // The serial number becomes part of the file name, so a slash in it would otherwise lead into
  // another folder.
  a.serial = "../../etc/";
  EXPECT_EQ(ArchiveFileName(a).find('/'), std::string::npos);
  // A serial number of ten blanks is replaced by a fixed word, so the name doesn't begin with
  // blanks.
  a.serial = "          ";
  EXPECT_EQ(ArchiveFileName(a).substr(0, 9), "NOSERIAL_");
}

TEST(BlockArchive, WritesIntoTheConfiguredArchivePath) {
  ScratchDir dir;
  HeadlessPlatform platform{HeadlessPlatform::Disk::Real};
  SetPlatform(&platform);
  std::filesystem::create_directory("arc");
  // The name is filled with blanks to 64 positions, 3 + 61. They must be dropped before the folder
  // and file name are joined.
  gConfig.PathName1 = "arc" + std::string(61, ' ');
  const std::string path = WriteBlockArchive(Sample());
  EXPECT_EQ(path, "arc/A123456789_B640_19950922_090500.ARC");
  EXPECT_EQ(ScratchDir::ReadFile(path).size(), kArchiveHeaderSize + 5);
  // A path of nothing but blanks means no folder, so the returned name has no slash in front.
  gConfig.PathName1 = std::string(64, ' ');
  EXPECT_EQ(WriteBlockArchive(Sample()), "A123456789_B640_19950922_090500.ARC");
  // A second archive in the same second keeps the first one.
  EXPECT_EQ(WriteBlockArchive(Sample()), "A123456789_B640_19950922_090500-2.ARC");
  EXPECT_EQ(ScratchDir::ReadFile("A123456789_B640_19950922_090500.ARC").size(), kArchiveHeaderSize + 5);
  gConfig.PathName1 = "missing-dir";
  EXPECT_EQ(WriteBlockArchive(Sample()), "");
  // The platform is a local object, so the global pointer to it must be cleared before the test
  // returns.
  SetPlatform(nullptr);
}

// "Archive NOT Updated." is followed by the folder and why, in one status line.
TEST(BlockArchive, FailureNamesTheFolderAndWhy) {
  ScratchDir dir;
  HeadlessPlatform platform{HeadlessPlatform::Disk::Real};
  SetPlatform(&platform);
  std::filesystem::create_directory("locked");
  // Without the write permission the folder can still be found and entered, but no file can be
  // created in it.
  std::filesystem::permissions("locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  const bool root = geteuid() == 0;
  const struct {
    const char* path;
    const char* line;
  } cases[] = {
      {"missing-dir", " missing-dir Does Not Exist."},
      {"/a/very/long/archive/folder/that/is/not/there", " ../that/is/not/there Does Not Exist."},
      {"bad\x1b[2Jdir", " bad?[2Jdir Does Not Exist."},
      {"locked", " locked Is Not Writable."},
  };
  for (const auto& c : cases) {
    if (root && std::string(c.path) == "locked") continue;  // root writes anywhere
    gConfig.PathName1 = c.path;
    EXPECT_EQ(WriteBlockArchive(Sample()), "") << c.path;
    // The call takes no argument, so it is made right after the failed write, before the next case
    // changes the folder.
    const std::string line = ArchiveFailureLine();
    EXPECT_EQ(line, c.line);
    // The long path shows the limit exactly: one blank, the 20 characters kept of the path and the
    // 16 of " Does Not Exist." make 37. Only the end of the path is kept, behind two dots, and the
    // escape character in the third case is shown as a question mark.
    EXPECT_LE(line.size(), 37u);
  }
  std::filesystem::permissions("locked", std::filesystem::perms::owner_all);
  SetPlatform(nullptr);
}

// Links planted at an archive's new file or at its own name: the archive is
// written, never through a link, and no link or file it would replace is
// touched.
struct PlantedArchiveCase {
  const char* name;
  const char* at;      // where the link is planted
  const char* target;  // what it points to
  const char* written;
};

// A link at the temporary name is removed and the archive gets its usual name. A link at the
// archive's own name counts as a name already taken, even if it points nowhere, so the archive
// gets the suffix -2.
const PlantedArchiveCase kPlantedArchives[] = {
    {"new_file_links_to_a_file", "A123456789_B640_19950922_090500.ARC.new", "victim",
     "A123456789_B640_19950922_090500.ARC"},
    {"new_file_links_nowhere", "A123456789_B640_19950922_090500.ARC.new", "nowhere",
     "A123456789_B640_19950922_090500.ARC"},
    {"archive_links_to_a_file", "A123456789_B640_19950922_090500.ARC", "victim",
     "A123456789_B640_19950922_090500-2.ARC"},
    {"archive_links_nowhere", "A123456789_B640_19950922_090500.ARC", "nowhere",
     "A123456789_B640_19950922_090500-2.ARC"},
};

class PlantedArchiveTest : public ::testing::TestWithParam<PlantedArchiveCase> {};

TEST_P(PlantedArchiveTest, WrittenBesideTheLinkNeverThroughIt) {
  ScratchDir dir;
  HeadlessPlatform platform{HeadlessPlatform::Disk::Real};
  SetPlatform(&platform);
  gConfig.PathName1 = std::string(64, ' ');
  ScratchDir::WriteFile("victim", "someone else's");
  // The target need not exist for the link to be made, which is how "nowhere" becomes a dangling
  // link.
  ASSERT_EQ(symlink(GetParam().target, GetParam().at), 0);
  EXPECT_EQ(WriteBlockArchive(Sample()), GetParam().written);
  EXPECT_EQ(ScratchDir::ReadFile(GetParam().written).size(), kArchiveHeaderSize + 5);
  EXPECT_EQ(ScratchDir::ReadFile("victim"), "someone else's");
  // Opening a dangling link to create a file would create its target, so this file would give away
  // a write through the link.
  EXPECT_FALSE(ScratchDir::Exists("nowhere"));
  EXPECT_FALSE(std::filesystem::is_symlink(std::string(GetParam().written)));
  if (std::string(GetParam().at) == GetParam().written + std::string(".new")) {
    // The status of the link itself is asked for, because a plain existence check follows it and
    // would report a dangling link as absent.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(GetParam().at)));
  } else {
    EXPECT_EQ(std::filesystem::read_symlink(GetParam().at), GetParam().target);
  }
  SetPlatform(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlantedArchiveTest, ::testing::ValuesIn(kPlantedArchives),
                         [](const ::testing::TestParamInfo<PlantedArchiveCase>& i) {
                           return std::string(i.param.name);
                         });

}  // namespace
