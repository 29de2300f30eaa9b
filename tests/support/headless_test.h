// The fixture of tests that run the program on the headless platform: a fresh
// platform and every program-wide state at its start values, a scratch
// directory as the current directory (so that whatever the program writes
// there, its service record too, never lands in the build or source tree),
// keys typed from a script of names, and the screen read back as text and
// attributes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/program_reset.h"
#include "platform/headless/headless_platform.h"
#include "scratch_dir.h"

class HeadlessTest : public ::testing::Test {
 protected:
  // Each scripted key arrives this long after the event before it, so that it
  // counts as typed while the program waits (type-ahead is discarded).
  static constexpr int kKeyGapMs = 10;

  void SetUp() override;
  void TearDown() override;

  HeadlessPlatform& World() { return *platform_; }

  // Names separated by blanks: F1..F10, S-F1..S-F10, Up, Down, Left, Right,
  // PgUp, PgDn, Home, Ins, Del, Tab, S-Tab, Esc, Enter, BS, Space, C-A..C-Z,
  // text:ABC (types A, B, C), and any single character. An unknown name fails
  // the test.
  void Keys(std::string_view names);
  // A stretch of time in which no key arrives.
  void Pause(int ms);
  // Runs fn; true when it stopped because it waited for a key and the script
  // had none left, false when it returned.
  bool RunUntilScriptEnds(const std::function<void()>& fn);

  // Screen positions are 1-based: row 1..25, column 1..80.
  std::string ScreenText(int row, int col, int len) const;
  std::string RowText(int row) const;
  uint8_t CharAt(int row, int col) const;
  uint8_t AttrAt(int row, int col) const;
  // The 25 rows, each ended by a line feed; cells of code 0 show as blanks.
  std::string GridDump() const;
  int Beeps() const { return platform_->BeepCount(); }

 protected:
  // The test's scratch directory, current while it runs.
  std::unique_ptr<ScratchDir> dir_;
  bool realDisk_ = false;  // the platform works on the real disk, in dir_

 private:
  std::unique_ptr<HeadlessPlatform> platform_;
};
