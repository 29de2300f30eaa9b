// The guardian's rescue once the program died on the low-port screen, keyed
// and (in half the cases) with a write left open: the value written, its
// checksum not. It starts from nothing but the state the program kept. The
// visit's radio is de-keyed, its block settled on the value meant and the
// radio reset, and the record has the keying closed; another radio on the
// line (also one the program identified after the write was left open) is
// de-keyed and reset with its memory untouched, and one that does not
// answer gets nothing but the read of its serial number.
#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <string>
#include <vector>

#include "alignment/alignment_screens.h"
#include "alignment_fixture.h"
#include "case_names.h"
#include "core/program_reset.h"
#include "platform/guardian.h"
#include "radiolink/radio_guard.h"
#include "record/sqlite_record_store.h"

namespace {

using Strings = std::vector<std::string>;

constexpr uint16_t kValueAddress = 0xB648;
constexpr int kChecksummed = 0x3B;

enum class OnTheLine {
  TheVisitsRadio,
  AnotherRadio,
  // Another radio, its own low-port block apart, identified by the program
  // after the write was left open on the visit's radio.
  ARadioIdentifiedSince,
  NoAnswer,
};

struct RescueCase {
  OnTheLine line;
  bool writeOpen;
};
void PrintTo(const RescueCase& c, std::ostream* os) {
  *os << (c.line == OnTheLine::TheVisitsRadio          ? "the visit's radio"
          : c.line == OnTheLine::AnotherRadio          ? "another radio"
          : c.line == OnTheLine::ARadioIdentifiedSince ? "a radio identified since"
                                                       : "no answer")
      << (c.writeOpen ? " write open" : " keyed");
}

class GuardianRescueTest : public AlignmentTest, public ::testing::WithParamInterface<RescueCase> {};

TEST_P(GuardianRescueTest, WritesOnlyToTheVisitsRadioAndLeavesAnyRadioSafe) {
  const RescueCase& c = GetParam();
  Identify();
  const uint8_t value = Radio().Peek(kValueAddress);
  Press("F6");
  bool upTyped = !c.writeOpen;
  World().SetScriptRefill([&] {
    if (upTyped) return;
    upTyped = true;
    // Keyed, the line idle since: Up's serial number check and value go
    // through, the checksum after them gets no answer.
    FailRequest(3, 5, FaultKind::NoReply);
    Press("Up");
  });
  // The program is left in its key wait: it dies there.
  ASSERT_TRUE(Run(LowPortScreen));
  ASSERT_TRUE(Radio().Keyed());
  ASSERT_EQ(ChecksumHolds(kLowPortBlockAddress, kChecksummed), !c.writeOpen);
  if (c.line == OnTheLine::ARadioIdentifiedSince) {
    Radio().Faults().Clear();
    Radio().BecomeAnother("SWAP000001");
    Radio().Poke(static_cast<uint16_t>(kLowPortBlockAddress + kChecksummed),
                 static_cast<uint8_t>(Radio().Peek(static_cast<uint16_t>(kLowPortBlockAddress + kChecksummed)) + 1));
    // It tells the block apart, and goes on.
    World().SetScriptRefill(nullptr);
    Press("F2");
    Identify();
  }
  const std::vector<uint8_t> kept = InMemoryGuardian().Kept();

  Radio().Faults().Clear();
  if (c.line == OnTheLine::AnotherRadio) Radio().BecomeAnother("SWAP000001");
  if (c.line == OnTheLine::NoAnswer) FailFromNextRequest(FaultKind::NoReply);
  const MemoryImage before = Radio().Memory();
  ForgetRequests();
  // The guardian's process: nothing of the program but what it kept, and
  // the program ending.
  ResetProgramState();
  World().RequestEnd(SIGKILL);
  MakeRadioSafeAfterProgram(kept);
  LetTheRadioCatchUp();

  if (c.line == OnTheLine::NoAnswer) {
    for (const std::string& r : Heard()) EXPECT_EQ(r.rfind("y B600/11", 0), 0u) << r;
    return;
  }
  if (c.line == OnTheLine::AnotherRadio || c.line == OnTheLine::ARadioIdentifiedSince) {
    EXPECT_TRUE(HeardWrites().empty());
    EXPECT_TRUE(Radio().Memory() == before) << "the radio's memory changed";
    EXPECT_FALSE(Radio().Keyed());
    EXPECT_EQ(Radio().BitRate(), 1200u);
    EXPECT_FALSE(Radio().Stopped());
    // The identification since left it reset: only the de-key is owed.
    if (c.line == OnTheLine::AnotherRadio) {
      EXPECT_EQ(Heard().back(), "#") << "reset";
    }
    return;
  }
  const Strings heard = Heard();
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.front(), "y B600/11") << "the serial number first";
  EXPECT_EQ(heard.back(), "#") << "the reset last";
  EXPECT_FALSE(Radio().Keyed());
  EXPECT_EQ(Radio().BitRate(), 1200u);
  EXPECT_FALSE(Radio().Stopped());
  EXPECT_TRUE(ChecksumHolds(kLowPortBlockAddress, kChecksummed));
  EXPECT_EQ(Radio().Peek(kValueAddress), c.writeOpen ? value + 1 : value) << "not the value meant";

  std::string why;
  auto store = OpenSqliteRecordForReading("VXTOOL.DB", why);
  ASSERT_TRUE(store) << why;
  const std::vector<VisitRow> visits = store->Visits(std::nullopt, "");
  ASSERT_EQ(visits.size(), 1u);
  VisitRecord record;
  ASSERT_TRUE(store->LoadVisit(visits[0].id, record));
  ASSERT_FALSE(record.keyings.empty());
  for (const KeyingRow& k : record.keyings) EXPECT_FALSE(k.off.empty()) << "a keying left open";
  if (c.writeOpen) {
    ASSERT_FALSE(record.writes.empty());
    EXPECT_EQ(record.writes.back().result, std::optional<std::string>("verified")) << "the settling write";
  }
}

constexpr RescueCase kCases[] = {
    {OnTheLine::TheVisitsRadio, false}, {OnTheLine::TheVisitsRadio, true}, {OnTheLine::AnotherRadio, false},
    {OnTheLine::AnotherRadio, true},    {OnTheLine::ARadioIdentifiedSince, true}, {OnTheLine::NoAnswer, false},
    {OnTheLine::NoAnswer, true},
};
INSTANTIATE_TEST_SUITE_P(Cases, GuardianRescueTest, ::testing::ValuesIn(kCases), CaseName());

}  // namespace
