/*
 * Checks that a data file in the current directory wins over the installed copy, and that a file
 * found in neither place keeps its plain name.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "files/data_file_location.h"
#include "platform/headless/headless_platform.h"
#include "scratch_dir.h"

TEST(DataFileLocation, CurrentDirectoryFirstThenTheInstalledCopy) {
  ScratchDir dir;
  HeadlessPlatform platform{HeadlessPlatform::Disk::Real};
  SetPlatform(&platform);
  std::filesystem::create_directory("share");
  SetInstalledDataDirectory("share");
  EXPECT_EQ(LocateDataFile("VX27.MDF"), "VX27.MDF");  // nowhere: named as the user knows it
  ScratchDir::WriteFile("share/VX27.MDF", "x");
  EXPECT_EQ(LocateDataFile("VX27.MDF"), "share/VX27.MDF");
  ScratchDir::WriteFile("VX27.MDF", "y");
  EXPECT_EQ(LocateDataFile("VX27.MDF"), "VX27.MDF");
  // The installed directory is global, so it is pointed away from the scratch folder.
  SetInstalledDataDirectory("/nonexistent");
  SetPlatform(nullptr);
}
