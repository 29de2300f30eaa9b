// A restore of each archived block with one fault put on each of its
// requests in turn. Whatever the radio does, the block ends as the archive
// has it or as the radio held it (never apart from its checksum by our
// doing), a radio put in its place hears no write, and the outcome says
// which.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "case_names.h"
#include "core/program_reset.h"
#include "radio_info_fixture.h"
#include "radio_scenario.h"
#include "radioinfo/archive_restore.h"
#include "radiolink/radio_commands.h"
#include "sim/codeplug.h"

namespace {

struct RestoredBlock {
  const char* name;
  uint16_t address;
  size_t length;
};

const RestoredBlock kRestoredBlocks[] = {
    {"band limits", 0xB667, 44},
    {"identity", 0xB600, 42},
    {"second alignment", 0xB6A0, 34},
};

void PrintTo(const RestoredBlock& b, std::ostream* os) { *os << b.name; }

struct RestoreFault {
  const char* name;
  FaultKind kind;
  int times;
};

const RestoreFault kRestoreFaults[] = {
    {"stale", FaultKind::StaleReply, 1},
    {"noreply whole exchange", FaultKind::NoReply, 5},
    {"dead whole exchange", FaultKind::Dead, 6},
    {"swap", FaultKind::Swap, 5},
};

void PrintTo(const RestoreFault& f, std::ostream* os) { *os << f.name; }

class RestoreFaultSweepTest : public RadioInfoTest,
                              public ::testing::WithParamInterface<std::tuple<RestoredBlock, RestoreFault>> {
 protected:
  const RestoredBlock& Block() const { return std::get<0>(GetParam()); }
  const RestoreFault& Kind() const { return std::get<1>(GetParam()); }

  // The block as archived, then programmed over (checksums fixed) as a
  // later programming would leave it.
  BlockArchive FreshRadioAndArchive() {
    ResetProgramState();
    UseRadio(RadioModel::Vx27);
    BlockArchive a;
    a.model = "VX27";
    a.serial = MemoryText(0xB600, 10);
    a.address = Block().address;
    a.block = Memory(Block().address, Block().length);
    a.checksum = Radio().Peek(static_cast<uint16_t>(Block().address + Block().length));
    a.year = 1995;
    a.month = 9;
    a.day = 1;
    for (size_t i = Block().address == 0xB600 ? 10 : 0; i < Block().length; ++i) {
      const auto at = static_cast<uint16_t>(Block().address + i);
      Radio().Poke(at, static_cast<uint8_t>(Radio().Peek(at) ^ 0x5A));
    }
    FixChecksums(Radio().Memory());
    UseLowSpeed();
    EXPECT_EQ(SendStop(), BusOk);
    return a;
  }

  std::string RunOnce(int faultAt) {
    const BlockArchive archive = FreshRadioAndArchive();
    const int first = Radio().RequestsStarted() + 1;
    const std::vector<uint8_t> before = Memory(Block().address, Block().length + 1);
    std::vector<uint8_t> wanted = archive.block;
    wanted.push_back(archive.checksum);
    if (faultAt > 0) Radio().Faults().Add(Fault{Kind().kind, first + faultAt - 1, Kind().times, -1});
    const RestoreReport r = RestoreArchivedBlock(archive, false);
    requestsMade_ = Radio().RequestsStarted() - first + 1;
    Radio().Faults().Clear();
    std::ostringstream harm;
    const int swappedIn = Radio().SwappedInAt();
    for (const RequestRecord& q : Radio().Requests()) {
      if (swappedIn > 0 && q.number >= swappedIn && (q.opcode == 'Y' || q.opcode == 'X')) {
        harm << " another radio written";
        break;
      }
    }
    // Taken off in the middle of the write, a radio keeps it in part, as
    // the outcome says; the one put back gets nothing.
    if (swappedIn == 0) {
      const std::vector<uint8_t> after = Memory(Block().address, Block().length + 1);
      const bool restored = after == wanted, asBefore = after == before;
      if (!restored && !asBefore && Kind().kind != FaultKind::Swap) harm << " left apart";
      // Unread, a write that went through is not claimed as verified.
      const bool unread = r.text.find("could not be read back") != std::string::npos;
      if (restored != (r.outcome == RestoreOutcome::Restored) && !unread) harm << " told " << r.text;
    }
    if (!harm.str().empty()) {
      harm << "; heard:";
      for (const RequestRecord& q : Radio().Requests()) {
        if (q.number >= first) harm << " " << q.number - first + 1 << ":" << DescribeRequest(q);
      }
    }
    return harm.str();
  }
  int requestsMade_ = 0;
};

TEST_P(RestoreFaultSweepTest, EndsRestoredOrAsItWasAndSaysWhich) {
  ASSERT_EQ(RunOnce(0), "");
  const int requests = requestsMade_;
  std::string harmed;
  for (int n = 1; n <= requests + 1; ++n) {
    const std::string harm = RunOnce(n);
    if (!harm.empty()) harmed += "\n  request " + std::to_string(n) + ":" + harm;
  }
  EXPECT_EQ(harmed, "");
}

INSTANTIATE_TEST_SUITE_P(Blocks, RestoreFaultSweepTest,
                         ::testing::Combine(::testing::ValuesIn(kRestoredBlocks), ::testing::ValuesIn(kRestoreFaults)),
                         CaseName());

}  // namespace
