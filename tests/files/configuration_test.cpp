/*
 * Checks how the configuration is saved to and loaded from a fixed record of 211 bytes named after
 * the radio model. The fixture installs a real-disk platform and puts the global model, colours
 * and configuration into a known state before each test. A save first writes a file with .new
 * added to its name and then renames it, so the tests look at both names after success and after
 * failure. The last group runs the same obstacles against two other settings files as well.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "faulty_file_system.h"
#include "files/configuration.h"
#include "files/model_info.h"
#include "instrument/instrument_settings.h"
#include "platform/headless/headless_platform.h"
#include "record/shop_record_setting.h"
#include "scratch_dir.h"
#include "screen/color_scheme.h"

namespace {

// A configuration file as another program would write it.
std::string StoredRecord(uint16_t port, uint16_t language, const std::string& archive) {
  // The record starts out as zeros at its full size. Each later replacement puts in as many
  // characters as it takes out, so the offsets stay fixed.
  std::string r(kConfigFileSize, '\0');
  const uint8_t colours[8] = {10, 4, 2, 3, 13, 9, 6, 5};
  for (int i = 0; i < 8; ++i) r[2 + i] = static_cast<char>(colours[i]);
  // Each path is a length byte followed by 64 positions, which puts the three length bytes at 10,
  // 75 and 140 and the port at 205. The archive path given here must not exceed 64 characters.
  r[10] = static_cast<char>(archive.size());
  r.replace(11, archive.size(), archive);
  r[75] = 0;
  r[140] = 64;
  r.replace(141, 64, std::string(64, 'x'));
  // Numbers are stored low byte first: port 3 becomes the bytes 3 and 0.
  r[205] = static_cast<char>(port & 0xFF);
  r[206] = static_cast<char>(port >> 8);
  r[207] = 2;
  r[209] = static_cast<char>(language & 0xFF);
  return r;
}

class ConfigurationFile : public ::testing::Test {
 protected:
  // The model name must be set before a load or save, since it gives the file its name, VX27.CFG.
  // The globals are set again each time because they outlive a single test.
  void SetUp() override {
    SetPlatform(&platform_);
    gModel.ModelInfo.Name = "VX27";
    gColors = kColourScheme;
    gConfig.Language = 1;
    SetConfigurationDefaults();
  }
  // The platform is a member that is destroyed after this call, so the global pointer is cleared
  // while it is still valid.
  void TearDown() override { SetPlatform(nullptr); }
  ScratchDir dir_;
  HeadlessPlatform platform_{HeadlessPlatform::Disk::Real};
};

TEST_F(ConfigurationFile, SaveWritesTheRecordAtItsOffsets) {
  gConfig.PathName1 = "C:\\ARCHIVE";
  gConfig.RadioPort = 2;
  gConfig.Language = 3;
  ASSERT_EQ(SaveConfiguration(), ConfigFileResult::Done);
  const std::string f = ScratchDir::ReadFile("VX27.CFG");
  ASSERT_EQ(f.size(), 211u);
  EXPECT_EQ(f.substr(0, 2), std::string(2, '\0'));
  EXPECT_EQ(f.substr(2, 8), std::string("\x0F\x0C\x0E\x0B\x0F\x0F\x0F\x01", 8));
  // The length byte counts the ten characters of C:\ARCHIVE, which start right behind it.
  EXPECT_EQ(f[10], 10);
  EXPECT_EQ(f.substr(11, 10), "C:\\ARCHIVE");
  // The second path was left at its default, which is 64 blanks with their full length and not an
  // empty path.
  EXPECT_EQ(f[75], 64);
  EXPECT_EQ(f.substr(76, 64), std::string(64, ' '));
  // Three numbers of two bytes each, low byte first. The first is port 2 and the last is language
  // 3.
  EXPECT_EQ(f.substr(205, 6), std::string("\x02\x00\x02\x00\x03\x00", 6));
  EXPECT_FALSE(ScratchDir::Exists("VX27.CFG.new"));
}

TEST_F(ConfigurationFile, LoadTakesTheRecordAsStored) {
  ScratchDir::WriteFile("VX27.CFG", StoredRecord(3, 2, "ARC"));
  ASSERT_EQ(LoadConfiguration(), ConfigFileResult::Done);
  EXPECT_EQ(gColors.StatusColor, 10);
  EXPECT_EQ(gColors.BackgroundColor, 5);
  EXPECT_EQ(gConfig.PathName1, std::string_view("ARC"));
  // The length byte at 75 is 0, so the path is empty whatever its 64 positions hold.
  EXPECT_TRUE(gConfig.PathName2.empty());
  EXPECT_EQ(gConfig.PathName3, std::string_view(std::string(64, 'x')));
  EXPECT_EQ(gConfig.RadioPort, 3);  // taken as stored; COM1 is chosen by the driver
  EXPECT_EQ(gConfig.Language, 2);
}

TEST_F(ConfigurationFile, ShortOrMissingFilesLeaveTheDefaults) {
  // 210 is one byte short of a whole record. The stored port 2 and first colour 10 differ from the
  // defaults 1 and 15, so a record taken in part would show.
  for (size_t size : {size_t{0}, size_t{1}, size_t{210}}) {
    SCOPED_TRACE(size);
    ScratchDir::WriteFile("VX27.CFG", StoredRecord(2, 2, "A").substr(0, size));
    EXPECT_EQ(LoadConfiguration(), ConfigFileResult::Failed);
    EXPECT_EQ(gConfig.RadioPort, 1);
    EXPECT_EQ(gColors.StatusColor, 15);
  }
  ScratchDir::WriteFile("VX29.CFG", StoredRecord(2, 2, "A"));
  // The file name follows the model at the time of the call: VX29 finds the file just written,
  // while VX28 has none.
  gModel.ModelInfo.Name = "VX29";
  EXPECT_EQ(LoadConfiguration(), ConfigFileResult::Done);
  gModel.ModelInfo.Name = "VX28";
  EXPECT_EQ(LoadConfiguration(), ConfigFileResult::Failed);
}

TEST_F(ConfigurationFile, LongerFileIsReadForItsFirstRecordAndOversizedPathsAreCut) {
  std::string r = StoredRecord(2, 1, "");
  // Trusting this length would read on past the 64 positions into the second path, so the load has
  // to stop at 64.
  r[10] = static_cast<char>(200);  // a length beyond the field's 64 positions
  r.replace(11, 64, std::string(64, 'p'));
  ScratchDir::WriteFile("VX27.CFG", r + "trailing bytes");
  ASSERT_EQ(LoadConfiguration(), ConfigFileResult::Done);
  EXPECT_EQ(gConfig.PathName1.size(), 64u);
  EXPECT_EQ(gConfig.RadioPort, 2);
}

TEST_F(ConfigurationFile, FailedSaveKeepsThePreviousFileWhole) {
  const std::string before = StoredRecord(2, 2, "OLD");
  // The step of the save that is made to fail, and the error number it then reports.
  struct Case { FaultyFileSystem::Op op; int dos; };
  for (const Case& c : {Case{FaultyFileSystem::Op::Create, 19}, Case{FaultyFileSystem::Op::Write, 29},
                        Case{FaultyFileSystem::Op::Sync, 31}, Case{FaultyFileSystem::Op::Rename, 5}}) {
    SCOPED_TRACE(static_cast<int>(c.op));
    ScratchDir::WriteFile("VX27.CFG", before);
    // A new faulty file system is made for each case, so only one step fails at a time. The fault
    // must be set before ownership passes to the platform.
    auto fs = std::make_unique<FaultyFileSystem>();
    fs->FailOn(c.op, c.dos);
    platform_.SetFiles(std::move(fs));
    // The new path differs from the stored one, so the file would change if any of the save got
    // through.
    gConfig.PathName1 = "NEW";
    EXPECT_EQ(SaveConfiguration(), ConfigFileResult::Failed);
    EXPECT_EQ(ScratchDir::ReadFile("VX27.CFG"), before);
    EXPECT_FALSE(ScratchDir::Exists("VX27.CFG.new"));
  }
}

TEST_F(ConfigurationFile, SaveThenLoadGivesTheSameRecord) {
  gColors = kMonochromeScheme;
  gConfig.PathName2 = "B:";
  gConfig.AuxiliarySetting = 7;
  ASSERT_EQ(SaveConfiguration(), ConfigFileResult::Done);
  // Both globals are overwritten between the save and the load, so the values checked below can
  // only come from the file.
  gColors = kColourScheme;
  SetConfigurationDefaults();
  ASSERT_EQ(LoadConfiguration(), ConfigFileResult::Done);
  EXPECT_EQ(gColors.NormalColor, 7);
  EXPECT_EQ(gConfig.PathName2, std::string_view("B:"));
  EXPECT_EQ(gConfig.AuxiliarySetting, 7);
}

// Names planted where each of the setup menu's saves writes (the
// configuration, the shop record's setting, the bench's test set): the new
// file's name is never written through (the link or leftover is taken away
// and the save goes on); the file's own place holding a link or a directory
// is refused and left as it is. The file a link points to is never touched.
struct PlantedCase {
  const char* name;
  void (*plant)(const std::string& file);
  bool saved;
};

void Victim() { ScratchDir::WriteFile("victim", "someone else's"); }

const PlantedCase kPlanted[] = {
    {"new_file_links_to_a_file",
     [](const std::string& file) {
       Victim();
       symlink("victim", (file + ".new").c_str());
     },
     true},
    {"new_file_links_nowhere", [](const std::string& file) { symlink("nowhere", (file + ".new").c_str()); }, true},
    {"new_file_is_a_hard_link",
     [](const std::string& file) {
       Victim();
       // A hard link is an ordinary file to any check for links. Opening and emptying it would
       // destroy the victim's contents, so the name itself must be removed first.
       link("victim", (file + ".new").c_str());
     },
     true},
    {"new_file_left_by_a_save_cut_short", [](const std::string& file) { ScratchDir::WriteFile(file + ".new", "half"); },
     true},
    {"file_links_to_a_file",
     [](const std::string& file) {
       Victim();
       symlink("victim", file.c_str());
     },
     false},
    {"file_links_nowhere", [](const std::string& file) { symlink("nowhere", file.c_str()); }, false},
    {"file_is_a_directory", [](const std::string& file) { std::filesystem::create_directory(file); }, false},
};

// One settings file and the call that saves it, reduced to a plain yes or no so that the same test
// can run them all.
struct SavedFile {
  const char* name;
  const char* file;
  bool (*save)();
  size_t size;  // 0: any
};

const SavedFile kSaved[] = {
    {"configuration", "VX27.CFG", [] { return SaveConfiguration() == ConfigFileResult::Done; }, kConfigFileSize},
    {"shop_record_setting", kShopRecordSettingFile,
     [] { return SaveShopRecordSetting({.server = "service=shop", .bench = "bench1", .refused = ""}); }, 0},
    {"test_set", "VX27.INS",
     [] {
       gInstrumentSettings.address = "TCPIP::127.0.0.1::5025::SOCKET";
       return SaveInstrumentSettings();
     },
     0},
};

void PrintTo(const SavedFile& f, std::ostream* os) { *os << f.file; }
void PrintTo(const PlantedCase& c, std::ostream* os) { *os << c.name; }

// Each of the 3 files meets each of the 7 obstacles, which makes 21 tests, and the fixture gives
// each its own fresh state.
class PlantedConfigurationTest : public ConfigurationFile,
                                 public ::testing::WithParamInterface<std::tuple<SavedFile, PlantedCase>> {};

TEST_P(PlantedConfigurationTest, NeverWrittenThroughAndRefusedInTheFilesPlace) {
  const auto& [saved, planted] = GetParam();
  const std::string file = saved.file, fresh = file + ".new";
  planted.plant(file);
  char before[64] = {};
  // This fails with -1 for a directory or a missing file, so it is true only for a planted link.
  // The call adds no terminator, hence the zeroed buffer with one byte held back.
  const bool wasLink = readlink(file.c_str(), before, sizeof before - 1) >= 0;
  gConfig.PathName1 = "NEW";
  EXPECT_EQ(saved.save(), planted.saved);
  // Only the configuration has this query, and it must be true exactly when the save was refused
  // because of what stands in its place.
  if (file == "VX27.CFG") {
    EXPECT_EQ(ConfigurationPlaceNotAFile(), !planted.saved);
  }
  if (ScratchDir::Exists("victim")) {
    EXPECT_EQ(ScratchDir::ReadFile("victim"), "someone else's");
  }
  EXPECT_FALSE(ScratchDir::Exists("nowhere"));
  struct stat st {};
  // The name itself is examined without following a link, so a leftover dangling link is found
  // too.
  EXPECT_NE(lstat(fresh.c_str(), &st), 0) << "no new file or link is left";
  if (planted.saved) {
    ASSERT_EQ(lstat(file.c_str(), &st), 0);
    // A link to a regular file would fail here, because the status was taken from the name itself.
    EXPECT_TRUE(S_ISREG(st.st_mode));
    if (saved.size != 0) {
      // The size is compared only for the configuration, whose record has a fixed length.
      EXPECT_EQ(ScratchDir::ReadFile(file).size(), saved.size);
    }
  } else if (wasLink) {
    char after[64] = {};
    EXPECT_GE(readlink(file.c_str(), after, sizeof after - 1), 0);
    EXPECT_STREQ(after, before);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PlantedConfigurationTest,
                         ::testing::Combine(::testing::ValuesIn(kSaved), ::testing::ValuesIn(kPlanted)),
                         [](const ::testing::TestParamInfo<std::tuple<SavedFile, PlantedCase>>& i) {
                           return std::string(std::get<0>(i.param).name) + "_" + std::get<1>(i.param).name;
                         });

}  // namespace
