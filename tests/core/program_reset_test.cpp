#include <gtest/gtest.h>

#include <cstring>

#include "files/model_identity.h"
#include "core/program.h"
#include "core/program_reset.h"
#include "files/configuration.h"
#include "files/data_file_location.h"
#include "files/model_info.h"
#include "screen/color_scheme.h"
#include "screen/keyboard.h"

namespace {

// State a run leaves behind that the next run must not see: the colours and
// configuration the file loaded, a data directory pointed elsewhere, a key
// and pending changes, a model identified.
TEST(ProgramReset, PutsWhatARunLeftBackToTheStartValues) {
  ResetProgramState();
  const std::string builtInDir = InstalledDataDirectory();
  gColors = kMonochromeScheme;
  gConfig.RadioPort = 2;
  SetInstalledDataDirectory("/elsewhere");
  gKeyboard.CurrentKey = KeyF5;
  gKeyboard.TxTimerRunning = true;
  gProgram.CodeplugState = 3;
  gModel.ModelInfo.Name = "OTHER";
  gIdentity.BuildVariant = 7;

  ResetProgramState();

  EXPECT_EQ(std::memcmp(&gColors, &kColourScheme, sizeof gColors), 0);
  EXPECT_EQ(gConfig.RadioPort, ConfigRecord{}.RadioPort);
  EXPECT_EQ(InstalledDataDirectory(), builtInDir);
  EXPECT_EQ(gKeyboard.CurrentKey, KeyNone);
  EXPECT_FALSE(gKeyboard.TxTimerRunning);
  EXPECT_EQ(gProgram.CodeplugState, 1);
  EXPECT_EQ(gModel.ModelInfo.Name.str(), "VX27");
  EXPECT_EQ(gIdentity.BuildVariant, 1);
}

}  // namespace
