// What the test set must not keep once the program is gone. The guardian
// knows how to put it back before the generator goes on or the supply moves,
// and nothing is left with it once they are back. A test set that fails once
// its generator is on, in the signal strength alignment and in the bench
// test: the radio is left safe and as found, the generator is turned off
// wherever the test set still takes a command, and what could not be seen to
// be taken is told and stays with the guardian, which tries again once the
// program has gone.
#include <gtest/gtest.h>

#include <string>

#include "case_names.h"
#include "instrument/instrument_guard.h"
#include "platform/guardian.h"
#include "sim/codeplug.h"
#include "test_set_fixture.h"

namespace {

// The simulated test set's link, its fault beginning with the command that
// turns the generator on.
class FaultAtGeneratorOn : public SimTestSetLink {
 public:
  FaultAtGeneratorOn(SimTestSet& set, TestSetFault fault) : SimTestSetLink(set), set_(set), fault_(fault) {}
  LinkResult Send(std::string_view command, int timeoutMs) override {
    if (command == "RFG:AMPL:STAT ON" && set_.Faults().kind == TestSetFault::None) {
      TestSetFaults& f = set_.Faults();
      f.kind = fault_;
      f.fromSetting = set_.Settings() + 1;
      f.slowMs = 10000;
    }
    return SimTestSetLink::Send(command, timeoutMs);
  }

 private:
  SimTestSet& set_;
  TestSetFault fault_;
};

enum class Engine { Rssi, BenchTest };

struct PutBackCase {
  Engine engine;
  TestSetFault fault;
  bool generatorOff;  // the test set's generator off afterwards
  bool told;          // "may still be on" said, and left with the guardian
};
void PrintTo(const PutBackCase& c, std::ostream* os) {
  const char* faults[] = {"None", "Slow", "Timeout", "Garbage", "QueueError", "Drop", "Drift", "SupplyStuck", "Half"};
  *os << (c.engine == Engine::Rssi ? "rssi " : "bench ") << faults[static_cast<int>(c.fault)];
}

class TestSetPutBack : public AutoAlignTest, public ::testing::WithParamInterface<PutBackCase> {};

TEST_P(TestSetPutBack, TheRadioSafeTheGeneratorOffOrSaidToBeLeftOn) {
  const PutBackCase& c = GetParam();
  InstrumentAddress address;
  AddressFault why = AddressFault::None;
  ASSERT_TRUE(ParseInstrumentAddress("TCPIP::127.0.0.1::5025::SOCKET", address, why));
  GuardedTestSetAt(address);
  Bench({});
  FaultAtGeneratorOn link(*set_, c.fault);
  session_ = std::make_unique<InstrumentSession>(link, run_.plan.commandTimeoutMs);
  ASSERT_TRUE(session_->Identify(definitions_)) << InstrumentProblemSentence(session_->Problem());
  const uint16_t block = Radio().PeekWord(0xB691);
  const uint8_t found = Radio().Peek(static_cast<uint16_t>(block + 0x1B));

  bool passed = true;
  std::string outcome;
  if (c.engine == Engine::Rssi) {
    const AlignmentRow row = AlignRssi(*session_, RssiPlan{}, "", observer_);
    passed = row.passed;
    outcome = row.outcome;
  } else {
    TestPlan plan;
    TomlProblem unread;
    ASSERT_TRUE(LoadTestPlan(VX_SOURCE_DIR "/data/plans/VX27.PLAN.TOML", plan, unread)) << TomlProblemSentence(unread);
    plan.bench.frequenciesMhz = {435.2};
    const BenchTestResult r = RunBenchTest(*session_, plan, "", observer_);
    passed = r.passed;
    outcome = r.failure;
  }

  ASSERT_NE(set_->Faults().kind, TestSetFault::None) << "the generator was never turned on";
  EXPECT_FALSE(passed);
  EXPECT_FALSE(Radio().Keyed());
  EXPECT_EQ(Radio().Peek(static_cast<uint16_t>(block + 0x1B)), found);
  EXPECT_TRUE(ChecksumHolds(block, SecondBlockLength(Radio().Memory()))) << "the signal strength block";
  ASSERT_FALSE(Heard().empty());
  EXPECT_EQ(Heard().back(), "#") << "the radio reset";
  EXPECT_EQ(!set_->GeneratorOn(), c.generatorOff);
  EXPECT_EQ(outcome.find("THE GENERATOR MAY STILL BE ON") != std::string::npos, c.told) << outcome;
  EXPECT_EQ(!InMemoryGuardian().KeptTestSet().empty(), c.told) << "what the guardian is left";
  session_.reset();
}

// The simulated test set's link that notes, as each command that moves the
// test set goes out, whether the guardian already knows what undoes it.
class GuardianWatchLink : public SimTestSetLink {
 public:
  using SimTestSetLink::SimTestSetLink;
  LinkResult Send(std::string_view command, int timeoutMs) override {
    const bool moves = command == "GEN:OUTP ON" || (command.starts_with("SUPP:VOLT ") && command != "SUPP:VOLT 11.00 V");
    if (moves) {
      ++moved;
      unguarded += InMemoryGuardian().KeptTestSet().empty();
    }
    return SimTestSetLink::Send(command, timeoutMs);
  }
  int moved = 0, unguarded = 0;
};

struct GuardedRun {
  const char* name;
  AlignWhat what;
};
void PrintTo(const GuardedRun& c, std::ostream* os) { *os << c.name; }

class GuardianKnowsFirst : public AutoAlignTest, public ::testing::WithParamInterface<GuardedRun> {};

// The generator on and the supply moved only once the guardian knows how to
// put them back, and nothing left with it once they are back.
TEST_P(GuardianKnowsFirst, BeforeTheTestSetMovesAndNothingOnceItIsBack) {
  InstrumentAddress address;
  AddressFault why = AddressFault::None;
  ASSERT_TRUE(ParseInstrumentAddress("TCPIP::127.0.0.1::5025::SOCKET", address, why));
  GuardedTestSetAt(address);
  Bench({}, TestSetDialect::Viavi8800);
  set_->Handle("SUPP:VOLT 11.0 V");
  GuardianWatchLink link(*set_);
  session_ = std::make_unique<InstrumentSession>(link, run_.plan.commandTimeoutMs);
  ASSERT_TRUE(session_->Identify(definitions_)) << InstrumentProblemSentence(session_->Problem());
  TestPlan plan;
  TomlProblem unread;
  ASSERT_TRUE(LoadTestPlan(VX_SOURCE_DIR "/data/plans/VX27.PLAN.TOML", plan, unread)) << TomlProblemSentence(unread);
  for (const AlignmentRow& row : AutoAlign(*session_, plan, GetParam().what, "", observer_)) {
    EXPECT_TRUE(row.passed) << row.name << ": " << row.outcome;
  }
  EXPECT_GT(link.moved, 0);
  EXPECT_EQ(link.unguarded, 0);
  EXPECT_TRUE(session_->LeftSafe());
  EXPECT_TRUE(InMemoryGuardian().KeptTestSet().empty());
  EXPECT_FALSE(set_->GeneratorOn());
  EXPECT_DOUBLE_EQ(set_->SupplyVolts(), 11.0);
}

INSTANTIATE_TEST_SUITE_P(Runs, GuardianKnowsFirst,
                         ::testing::Values(GuardedRun{"SignalStrength", AlignWhat::Rssi},
                                           GuardedRun{"Battery", AlignWhat::Battery}),
                         CaseName());

constexpr PutBackCase kCases[] = {
    {Engine::Rssi, TestSetFault::QueueError, true, false},     {Engine::Rssi, TestSetFault::Garbage, true, true},
    {Engine::Rssi, TestSetFault::Timeout, true, true},         {Engine::Rssi, TestSetFault::SlowAnswers, true, true},
    {Engine::Rssi, TestSetFault::DropConnection, false, true}, {Engine::Rssi, TestSetFault::HalfAnswer, true, true},
    {Engine::BenchTest, TestSetFault::QueueError, true, false},
    {Engine::BenchTest, TestSetFault::Timeout, true, true},    {Engine::BenchTest, TestSetFault::DropConnection, false, true},
};
INSTANTIATE_TEST_SUITE_P(Faults, TestSetPutBack, ::testing::ValuesIn(kCases), CaseName());

}  // namespace
