// The files the program touches, seen through wrappers around the in-memory
// file system: no disk, and every access on record.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "faulty_file_system.h"
#include "files/configuration.h"
#include "headless_test.h"
#include "platform/memory_file_system.h"
#include "recording_file_system.h"

namespace {

class FileAccesses : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    auto memory = std::make_unique<MemoryFileSystem>();
    memory_ = memory.get();
    auto recording = std::make_unique<RecordingFileSystem>(std::move(memory));
    recording_ = recording.get();
    World().SetFiles(std::move(recording));
  }
  MemoryFileSystem* memory_ = nullptr;
  RecordingFileSystem* recording_ = nullptr;
};

TEST_F(FileAccesses, SavingTheConfigurationTouchesOnlyItsOwnFile) {
  ASSERT_EQ(SaveConfiguration(), ConfigFileResult::Done);
  EXPECT_EQ(recording_->Touched(),
            (std::vector<std::string>{"create VX27.CFG.new", "rename VX27.CFG.new to VX27.CFG"}));
  EXPECT_EQ(memory_->Get("VX27.CFG").size(), kConfigFileSize);
}

TEST_F(FileAccesses, LoadingAMissingConfigurationOpensItOnceAndWritesNothing) {
  EXPECT_EQ(LoadConfiguration(), ConfigFileResult::Failed);
  EXPECT_EQ(recording_->Touched(), (std::vector<std::string>{"open VX27.CFG"}));
}

// The fault injector wraps the in-memory files as well as the disk: a write
// that fails half-way leaves the stored configuration as it was.
TEST(FaultyMemoryFiles, AFailedWriteKeepsThePreviousFileWhole) {
  HeadlessPlatform platform;
  SetPlatform(&platform);
  ResetProgramState();
  auto memory = std::make_unique<MemoryFileSystem>();
  MemoryFileSystem& files = *memory;
  files.Put("VX27.CFG", std::vector<uint8_t>(kConfigFileSize, 7));
  auto faulty = std::make_unique<FaultyFileSystem>(std::move(memory));
  faulty->FailOn(FaultyFileSystem::Op::Write, 29);
  platform.SetFiles(std::move(faulty));
  EXPECT_EQ(SaveConfiguration(), ConfigFileResult::Failed);
  EXPECT_EQ(files.Get("VX27.CFG"), std::vector<uint8_t>(kConfigFileSize, 7));
  EXPECT_TRUE(files.Get("VX27.CFG.new").empty());
  SetPlatform(nullptr);
}

}  // namespace
