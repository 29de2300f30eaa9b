// The program's data files (configuration, model definitions, help) when
// something that is not a file stands in their place: each is refused at
// once as a file that cannot be used, and nothing waits on a FIFO or reads
// a device without end.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "files/configuration.h"
#include "files/model_definitions.h"
#include "files/model_info.h"
#include "headless_test.h"
#include "help/help_viewer.h"
#include "platform/file_system.h"
#include "platform/platform.h"
#include "scratch_dir.h"
#include "screen/color_scheme.h"
#include "screen/text_screen.h"
#include "ui/menu_bar_numbers.h"
#include "ui/menu_bars.h"

namespace {

enum class NotAFile { Directory, Fifo, EndlessDevice };

struct DataFileCase {
  const char* name;
  NotAFile kind;
};

// A failed assertion here ends only this helper, not the test that called it. The endless device
// is a link to /dev/zero, since creating a device node would need special rights.
void PutInPlace(const std::string& path, NotAFile kind) {
  switch (kind) {
    case NotAFile::Directory: ASSERT_EQ(mkdir(path.c_str(), 0755), 0); break;
    case NotAFile::Fifo: ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); break;
    case NotAFile::EndlessDevice: ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0); break;
  }
}

void PrintTo(const DataFileCase& c, std::ostream* os) { *os << c.name; }

class DataFileKinds : public HeadlessTest, public ::testing::WithParamInterface<DataFileCase> {
 protected:
  // The base class prepares the program first. The model name is set afterwards because the tests
  // expect files that begin with VX27.
  void SetUp() override {
    HeadlessTest::SetUp();
    gModel.ModelInfo.Name = "VX27";
  }
  ScratchDir dir_;
};

TEST_P(DataFileKinds, ConfigurationIsUnusableAndTheDefaultsStay) {
  PutInPlace("VX27.CFG", GetParam().kind);
  gColors = kColourScheme;
  // The defaults are set before the load so that port 1 afterwards proves nothing was taken.
  // Reading /dev/zero would supply a full record of zeros, which has port 0.
  SetConfigurationDefaults();
  EXPECT_EQ(LoadConfiguration(), ConfigFileResult::Failed) << "reported as loaded";
  EXPECT_EQ(gConfig.RadioPort, 1);
}

TEST_P(DataFileKinds, ModelDefinitionsAskForTheFile) {
  PutInPlace("VX27.MDF", GetParam().kind);
  // The open itself must be refused. Opening a FIFO for reading normally waits until someone
  // writes to it, which would hang the program here.
  EXPECT_EQ(ThePlatform().Files().Open("VX27.MDF", OpenMode::Read), -1);
  // The result of the lookup is dropped because the test is about the request for the file, which
  // must appear on row 13.
  EXPECT_TRUE(RunUntilScriptEnds([] { (void)LookupModel(5, 2); }));
  EXPECT_NE(RowText(13).find("Model Definition File"), std::string::npos) << GridDump();
}

TEST_P(DataFileKinds, HelpSaysItsFileIsNotAReadableFile) {
  PutInPlace("VX27.HLP", GetParam().kind);
  LoadMenuBars();
  // The menu bars and the frame are set up before the help runs, as it is handed one of those bars
  // and the text is then looked for in the whole screen.
  DrawScreenFrame();
  EXPECT_TRUE(RunUntilScriptEnds([] { HelpScreen(kMainMenuHelpTopic, kMainMenuBar); }));
  EXPECT_NE(GridDump().find("VX27.HLP Cannot Be Read:"), std::string::npos) << GridDump();
  EXPECT_NE(GridDump().find("It Is Not A Readable File."), std::string::npos) << GridDump();
}

// The names become part of the test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(NotAFile, DataFileKinds,
                         ::testing::Values(DataFileCase{"Directory", NotAFile::Directory},
                                           DataFileCase{"Fifo", NotAFile::Fifo},
                                           DataFileCase{"EndlessDevice", NotAFile::EndlessDevice}),
                         [](const ::testing::TestParamInfo<DataFileCase>& p) { return std::string(p.param.name); });

}  // namespace
