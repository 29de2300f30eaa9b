// Restoring an archived block: which archives are refused before the radio
// is touched, which radios refuse an archive, and what the radio holds after
// a restore that went through or failed part-way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "radio_info_fixture.h"
#include "radioinfo/archive_restore.h"
#include "radiolink/radio_commands.h"
#include "radiolink/radio_link_state.h"

namespace {

BlockArchive ArchiveOf(const SimRadio& radio, uint16_t address, size_t length) {
  BlockArchive a;
  a.model = "VX27";
  a.serial = std::string(reinterpret_cast<const char*>(&radio.Memory()[0xB600]), 10);
  a.address = address;
  for (size_t i = 0; i < length; ++i) a.block.push_back(radio.Peek(static_cast<uint16_t>(address + i)));
  a.checksum = radio.Peek(static_cast<uint16_t>(address + length));
  a.year = 1995;
  a.month = 9;
  a.day = 1;
  return a;
}

TEST(CheckBlockArchive, TakesOnlyWholeArchivesOfTheProgramsBlocks) {
  const struct { uint16_t address; size_t length; bool badChecksum; ArchiveFault why; } cases[] = {
      {0xB600, 42, false, ArchiveFault::None},     {0xB62B, 59, false, ArchiveFault::None},
      {0xB667, 44, false, ArchiveFault::None},     {0xB6A0, 34, false, ArchiveFault::None},
      {0x1234, 29, false, ArchiveFault::None},     {0xB6A0, 31, false, ArchiveFault::None},
      {0xB667, 43, false, ArchiveFault::NotArchivedBlock},
      {0xB600, 44, false, ArchiveFault::NotArchivedBlock},
      {0xB6A0, 35, false, ArchiveFault::NotArchivedBlock},
      {0xB667, 44, true, ArchiveFault::ChecksumMismatch},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.address) + "/" + std::to_string(c.length));
    BlockArchive a;
    a.serial = "527H041902";
    a.address = c.address;
    a.block.assign(c.length, 0x5A);
    a.checksum = static_cast<uint8_t>(ChecksumOf(a.block) + (c.badChecksum ? 1 : 0));
    BlockArchive read;
    ArchiveProblem why;
    EXPECT_EQ(CheckBlockArchive(EncodeBlockArchive(a), read, why), c.why == ArchiveFault::None);
    EXPECT_EQ(why.fault, c.why);
    if (c.why == ArchiveFault::NotArchivedBlock) {
      EXPECT_EQ(why.length, c.length);
      EXPECT_EQ(why.address, c.address);
    }
  }
  BlockArchive read;
  ArchiveProblem why;
  EXPECT_FALSE(CheckBlockArchive({'V', 'X'}, read, why));
  EXPECT_EQ(why.fault, ArchiveFault::NotAnArchive);
}

class ArchiveRestoreTest : public RadioInfoTest {
 protected:
  void SetUp() override {
    RadioInfoTest::SetUp();
    Open();
  }
  void Open() {
    UseLowSpeed();
    (void)SendStop();
    ASSERT_EQ(gBusStatusVariable, BusOk);
  }
  // Changes every byte of a block (but the serial number) and fixes the
  // radio's checksums, as a programming that went through would have left it.
  void Reprogram(uint16_t address, size_t length) {
    for (size_t i = address == 0xB600 ? 10 : 0; i < length; ++i) {
      const auto at = static_cast<uint16_t>(address + i);
      Radio().Poke(at, static_cast<uint8_t>(Radio().Peek(at) ^ 0x5A));
    }
    FixChecksums(Radio().Memory());
  }
};

TEST_F(ArchiveRestoreTest, PutsEveryArchivedBlockBackAndKeepsWhatWasThere) {
  const struct { uint16_t address; size_t length; } blocks[] = {
      {0xB667, 44}, {0xB62B, 59}, {0xB6A0, 34}, {0xB600, 42}};
  for (const auto& b : blocks) {
    SCOPED_TRACE(b.address);
    const BlockArchive archive = ArchiveOf(Radio(), b.address, b.length);
    Reprogram(b.address, b.length);
    const std::vector<uint8_t> replaced = Memory(b.address, b.length + 1);
    const RestoreReport r = RestoreArchivedBlock(archive, false);
    EXPECT_EQ(r.outcome, RestoreOutcome::Restored) << r.text;
    EXPECT_EQ(Memory(b.address, b.length), archive.block);
    EXPECT_EQ(Radio().Peek(static_cast<uint16_t>(b.address + b.length)), archive.checksum);
    ASSERT_FALSE(r.keptFile.empty());
    const BlockArchive kept = ReadArchive(r.keptFile);
    std::vector<uint8_t> keptBytes = kept.block;
    keptBytes.push_back(kept.checksum);
    EXPECT_EQ(keptBytes, replaced);
    EXPECT_EQ(RestoreArchivedBlock(archive, false).outcome, RestoreOutcome::AlreadyThere);
  }
}

TEST_F(ArchiveRestoreTest, AnotherRadiosArchiveIsRefusedUnlessForced) {
  BlockArchive archive = ArchiveOf(Radio(), 0xB667, 44);
  archive.serial = "729H041877";
  Reprogram(0xB667, 44);
  const std::vector<uint8_t> before = Memory(0xB667, 45);
  const RestoreReport r = RestoreArchivedBlock(archive, false);
  EXPECT_EQ(r.outcome, RestoreOutcome::Refused);
  EXPECT_NE(r.text.find("serial number 729H041877, this radio has 527H041902"), std::string::npos) << r.text;
  EXPECT_EQ(Memory(0xB667, 45), before);
  EXPECT_TRUE(ArchiveFiles().empty());

  EXPECT_EQ(RestoreArchivedBlock(archive, true).outcome, RestoreOutcome::Restored);
  EXPECT_EQ(Memory(0xB667, 44), archive.block);
}

// The header names this radio; the identity block inside holds another
// serial number, which a restore would write into the radio.
TEST_F(ArchiveRestoreTest, AForeignSerialInsideTheBlockIsRefusedUnlessForced) {
  BlockArchive archive = ArchiveOf(Radio(), 0xB600, 42);
  const std::string foreign = "729H041877";
  std::copy(foreign.begin(), foreign.end(), archive.block.begin());
  archive.checksum = ChecksumOf(archive.block);
  const std::vector<uint8_t> before = Memory(0xB600, 43);
  const RestoreReport r = RestoreArchivedBlock(archive, false);
  EXPECT_EQ(r.outcome, RestoreOutcome::Refused);
  EXPECT_NE(r.text.find("block holds serial number 729H041877, this radio has 527H041902; nothing written"),
            std::string::npos)
      << r.text;
  EXPECT_EQ(Memory(0xB600, 43), before);
  EXPECT_TRUE(ArchiveFiles().empty());
  EXPECT_EQ(CountRequests('Y', 0xB600), 0);

  EXPECT_EQ(RestoreArchivedBlock(archive, true).outcome, RestoreOutcome::Restored);
  EXPECT_EQ(Memory(0xB600, 10), std::vector<uint8_t>(foreign.begin(), foreign.end()));
}

TEST_F(ArchiveRestoreTest, ASecondBlockElsewhereIsRefused) {
  BlockArchive archive = ArchiveOf(Radio(), 0xB6A0, 34);
  archive.address = 0xB6B0;
  const RestoreReport r = RestoreArchivedBlock(archive, false);
  EXPECT_EQ(r.outcome, RestoreOutcome::Refused);
  EXPECT_NE(r.text.find("34 bytes at B6A0"), std::string::npos) << r.text;
}

TEST_F(ArchiveRestoreTest, AWriteThatFailsPartWayLeavesTheOldChecksum) {
  const BlockArchive archive = ArchiveOf(Radio(), 0xB667, 44);
  Reprogram(0xB667, 44);
  const uint8_t replacedChecksum = Radio().Peek(0xB693);
  // Identity, current block (three reads each), then the first chunk: the second fails.
  Arm("noreply", 7, 5);
  const RestoreReport r = RestoreArchivedBlock(archive, false);
  EXPECT_EQ(r.outcome, RestoreOutcome::LinkFailed);
  EXPECT_NE(r.text.find("only in part (16 of 44 bytes)"), std::string::npos) << r.text;
  EXPECT_EQ(Radio().Peek(0xB693), replacedChecksum);
  EXPECT_EQ(CountRequests('Y', 0xB693), 0);
  EXPECT_FALSE(r.keptFile.empty());

  Radio().Faults().Clear();
  EXPECT_EQ(RestoreArchivedBlock(archive, false).outcome, RestoreOutcome::Restored);
}

}  // namespace
