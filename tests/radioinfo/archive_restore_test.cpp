// Restoring an archived block: which archives are refused before the radio
// is touched, which radios refuse an archive, and what the radio holds after
// a restore that went through or failed part-way.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "case_names.h"
#include "core/program_reset.h"
#include "platform/guardian.h"
#include "radio_info_fixture.h"
#include "radioinfo/archive_restore.h"
#include "radiolink/radio_commands.h"
#include "radiolink/radio_guard.h"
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
  const std::vector<uint8_t> replaced = Memory(0xB667, 45);
  // Identity, current block (three reads each), then the first chunk: the
  // second fails in all its attempts, and the radio answers again after.
  Arm("noreply", 7, 5);
  const RestoreReport r = RestoreArchivedBlock(archive, false);
  EXPECT_EQ(r.outcome, RestoreOutcome::LinkFailed);
  EXPECT_NE(r.text.find("the radio holds again what it held"), std::string::npos) << r.text;
  EXPECT_EQ(Memory(0xB667, 45), replaced) << "put back as the radio held it, checksum and all";
  // The only checksum written is the one the block put back matches.
  for (const RequestRecord& q : Radio().Requests()) {
    if (q.opcode == 'Y' && q.address == 0xB693) {
      EXPECT_EQ(q.data.back(), replacedChecksum);
    }
  }
  EXPECT_FALSE(r.keptFile.empty());

  Radio().Faults().Clear();
  EXPECT_EQ(RestoreArchivedBlock(archive, false).outcome, RestoreOutcome::Restored);
}

TEST_F(ArchiveRestoreTest, AWriteThatFailsPartWayOnARadioGoneSilentSaysHowFarItGot) {
  const BlockArchive archive = ArchiveOf(Radio(), 0xB667, 44);
  Reprogram(0xB667, 44);
  const uint8_t replacedChecksum = Radio().Peek(0xB693);
  Arm("noreply", 7, 0);
  const RestoreReport r = RestoreArchivedBlock(archive, false);
  EXPECT_EQ(r.outcome, RestoreOutcome::LinkFailed);
  EXPECT_NE(r.text.find("only in part (16 of 44 bytes)"), std::string::npos) << r.text;
  EXPECT_EQ(Radio().Peek(0xB693), replacedChecksum);
  EXPECT_EQ(CountRequests('Y', 0xB693), 0);
}

// A restore cut short by the program's death (SIGKILL, a crash) in one of
// its writes: the guardian, with nothing but the state last kept, puts back
// what the radio held where the block no longer matches its checksum, on
// that radio only.
enum class OnTheLine { TheSameRadio, AnotherRadio, NoAnswer };

struct CutRestoreCase {
  const char* name;
  uint16_t address;
  size_t length;
  int diesAt;  // the restore's request the program dies in, counted from 0
  OnTheLine line;
  bool apart;  // the block no longer matches its checksum when it dies
};
void PrintTo(const CutRestoreCase& c, std::ostream* os) { *os << c.name; }

// Keeps every state until the request the program dies in goes out, so
// that a test can take the one the program held when it died.
class EveryStateGuardian : public Guardian {
 public:
  EveryStateGuardian(const SimRadio& radio, int diesIn) : radio_(radio), diesIn_(diesIn) {}
  void Keep(std::span<const uint8_t> state) override {
    if (radio_.RequestsStarted() < diesIn_) kept.emplace_back(state.begin(), state.end());
  }
  std::vector<std::vector<uint8_t>> kept;

 private:
  const SimRadio& radio_;
  int diesIn_;
};

class CutRestoreTest : public ArchiveRestoreTest, public ::testing::WithParamInterface<CutRestoreCase> {};

TEST_P(CutRestoreTest, TheGuardianPutsBackWhatTheRadioHeld) {
  const CutRestoreCase& c = GetParam();
  BlockArchive archive = ArchiveOf(Radio(), c.address, c.length);
  // An identity archive of another serial number, restored by force.
  if (c.address == 0xB600) {
    std::copy_n("529H000777", 10, archive.block.begin());
    archive.checksum = ChecksumOf(archive.block);
  }
  Reprogram(c.address, c.length);
  const std::vector<uint8_t> held = Memory(c.address, c.length + 1);
  EveryStateGuardian guardian(Radio(), Radio().RequestsStarted() + 1 + c.diesAt);
  SetGuardian(&guardian);
  // The radio hears nothing from the request the program dies in on: its
  // memory is what the program left, and the state the last one kept before.
  Arm("noreply", c.diesAt, 0);
  (void)RestoreArchivedBlock(archive, c.address == 0xB600);
  SetGuardian(nullptr);
  ASSERT_GE(guardian.kept.size(), 1u);
  const std::vector<uint8_t> kept = guardian.kept.back();
  ASSERT_EQ(BlockIntact(c.address, c.length), !c.apart);

  Radio().Faults().Clear();
  if (c.line == OnTheLine::AnotherRadio) Radio().BecomeAnother("SWAP000001");
  if (c.line == OnTheLine::NoAnswer) Arm("noreply", 0, 0);
  const std::vector<uint8_t> found = Memory(c.address, c.length + 1);
  Radio().ClearRequests();
  ResetProgramState();
  World().RequestEnd(SIGKILL);
  MakeRadioSafeAfterProgram(kept);
  Pause(100);

  const int writes = CountRequests('Y', c.address) + CountRequests('X', c.address);
  if (c.line == OnTheLine::TheSameRadio) {
    EXPECT_EQ(Memory(c.address, c.length + 1), c.apart ? held : found);
    EXPECT_EQ(writes > 0, c.apart) << "a whole block is left alone";
    ASSERT_FALSE(Radio().Requests().empty());
    EXPECT_EQ(Radio().Requests().back().opcode, '#') << "reset last";
  } else {
    EXPECT_EQ(writes, 0) << "another radio, or none, gets no write";
    EXPECT_EQ(Memory(c.address, c.length + 1), found);
  }
  EXPECT_FALSE(Radio().Keyed());
}

// Requests 0-5 read the identity and the block; the band limits then go in
// three chunks and a checksum byte, the identity block in three chunks and its.
constexpr CutRestoreCase kCutRestores[] = {
    {"band limits in its first chunk", 0xB667, 44, 6, OnTheLine::TheSameRadio, false},
    {"band limits in its second chunk", 0xB667, 44, 7, OnTheLine::TheSameRadio, true},
    {"band limits in its third chunk", 0xB667, 44, 8, OnTheLine::TheSameRadio, true},
    {"band limits in its checksum", 0xB667, 44, 9, OnTheLine::TheSameRadio, true},
    {"band limits, then another radio on the line", 0xB667, 44, 8, OnTheLine::AnotherRadio, true},
    {"band limits, then no answer", 0xB667, 44, 8, OnTheLine::NoAnswer, true},
    {"a new serial number in its second chunk", 0xB600, 42, 7, OnTheLine::TheSameRadio, true},
    {"a new serial number in its checksum", 0xB600, 42, 9, OnTheLine::TheSameRadio, true},
};
INSTANTIATE_TEST_SUITE_P(Cases, CutRestoreTest, ::testing::ValuesIn(kCutRestores), CaseName());

}  // namespace
