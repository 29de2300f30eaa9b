// The automatic low-port alignment on the simulated bench: the radio and
// the test set in this process, coupled as by a cable, on the headless clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "alignment/low_port_keying.h"
#include "core/program_reset.h"
#include "files/block_archive.h"
#include "platform/guardian.h"
#include "radiolink/radio_guard.h"
#include "alignment/threshold_text.h"
#include "case_names.h"
#include "record/sqlite_record_store.h"
#include "record/service_record.h"
#include "test_set_fixture.h"
#include "files/archive_words.h"
#include "ui/instrument_words.h"

namespace {

struct RadioCase {
  const char* name;
  double gainKhz, offsetKhz;
  uint8_t asFound;
  TestSetDialect dialect;
};

void PrintTo(const RadioCase& c, std::ostream* os) { *os << c.name; }

class ConvergesTest : public AutoAlignTest, public ::testing::WithParamInterface<RadioCase> {};

TEST_P(ConvergesTest, WithinToleranceInsideTheCapsAndProgrammedWithItsChecksum) {
  const RadioCase& c = GetParam();
  BenchRadioTraits traits;
  traits.gainKhz = c.gainKhz;
  traits.offsetKhz = c.offsetKhz;
  StoreValue(c.asFound);
  Bench(traits, c.dialect);
  const AlignmentRow row = Align();
  ASSERT_TRUE(row.passed) << row.outcome;
  EXPECT_EQ(row.asFoundValue, c.asFound);
  EXPECT_NEAR(*row.asLeftMeasured, run_.plan.targetKhz, run_.plan.toleranceKhz);
  EXPECT_NEAR(physics_->DeviationKhz(row.asLeftValue), run_.plan.targetKhz, run_.plan.toleranceKhz + 0.05);
  EXPECT_EQ(Radio().Peek(kValueAddress), row.asLeftValue);
  EXPECT_TRUE(BlockConsistent());
  EXPECT_FALSE(Radio().Keyed());
  EXPECT_LE(static_cast<int>(row.steps.size()), run_.plan.passCap);
  EXPECT_LE(row.keyedS, run_.plan.maxKeyedS);
  EXPECT_LE(row.steps.size(), 4u) << "the search uses every measurement";
}

INSTANTIATE_TEST_SUITE_P(
    Radios, ConvergesTest,
    ::testing::Values(RadioCase{"Nominal", 0.11, 0.8, 18, TestSetDialect::Hp8920},
                      RadioCase{"HotRadioFoundHigh", 0.16, 1.2, 28, TestSetDialect::Hp8920},
                      RadioCase{"WeakGainFoundLow", 0.085, 0.6, 5, TestSetDialect::Hp8920},
                      RadioCase{"LargeOffset", 0.10, 2.1, 20, TestSetDialect::Viavi8800},
                      RadioCase{"AlreadyAligned", 0.11, 0.8, 22, TestSetDialect::Viavi8800}),
    CaseName());

TEST_F(AutoAlignTest, ARadioThatCannotReachTheTargetFailsWithTheValueFoundRestored) {
  BenchRadioTraits traits;
  traits.gainKhz = 0.04;
  traits.offsetKhz = 0.5;
  StoreValue(18);
  Bench(traits);
  const AlignmentRow row = Align();
  EXPECT_FALSE(row.passed);
  EXPECT_NE(row.outcome.find("value found restored"), std::string::npos) << row.outcome;
  EXPECT_EQ(row.asLeftValue, 18);
  EXPECT_EQ(Radio().Peek(kValueAddress), 18);
  EXPECT_TRUE(BlockConsistent());
  EXPECT_FALSE(Radio().Keyed());
  EXPECT_LE(static_cast<int>(row.steps.size()), run_.plan.passCap);
  EXPECT_LE(row.keyedS, run_.plan.maxKeyedS);
}

// The plan's caps hold whatever they are: a keyed-time cap shorter than
// the settling time keys nothing, one shorter than a measurement de-keys in
// the middle of its readings, a longer one lets no keying begin that could
// go past it, and the cap on measurements ends the search there; each
// time outside tolerance, failed, with the value found back, never half-way,
// and the duty cycle kept all the while.
struct CapCase {
  const char* name;
  double maxKeyedS;
  int passCap;
  int keyings;      // how many times the radio is keyed
  const char* told;  // the outcome
};
void PrintTo(const CapCase& c, std::ostream* os) { *os << c.name; }

class CapTest : public AutoAlignTest, public ::testing::WithParamInterface<CapCase> {};

TEST_P(CapTest, EndsTheAlignmentInsideTheCapWithTheValueFoundBack) {
  const CapCase& c = GetParam();
  run_.plan.maxKeyedS = c.maxKeyedS;
  run_.plan.passCap = c.passCap;
  run_.plan.toleranceKhz = 0.01;
  BenchRadioTraits traits;
  traits.noiseKhz = 0.002;
  StoreValue(10);
  Bench(traits);
  ForgetRequests();
  const uint64_t start = ThePlatform().MonotonicMs();
  const AlignmentRow row = Align();
  const double elapsedS = static_cast<double>(ThePlatform().MonotonicMs() - start) / 1000.0;
  EXPECT_FALSE(row.passed);
  EXPECT_EQ(row.outcome, c.told);
  std::printf("[ figures ] %s: keyed %.3f s, %zu measurements made\n", c.name, row.keyedS, row.steps.size());
  EXPECT_LE(row.keyedS, run_.plan.maxKeyedS);
  EXPECT_LE(static_cast<int>(row.steps.size()), run_.plan.passCap);
  EXPECT_LE(row.keyedS / elapsedS, run_.plan.dutyCycle + 0.01);
  const std::vector<std::string> heard = Heard();
  EXPECT_EQ(std::count(heard.begin(), heard.end(), "L01"), c.keyings);
  EXPECT_EQ(Radio().Peek(kValueAddress), 10);
  EXPECT_EQ(row.asLeftValue, 10);
  EXPECT_TRUE(BlockConsistent());
  EXPECT_FALSE(Radio().Keyed());
}

constexpr char kKeyedCap[] = "keyed-time cap reached outside tolerance";
constexpr char kKeyedCapRestored[] = "keyed-time cap reached outside tolerance; value found restored";
constexpr char kPassCapRestored[] = "measurement cap reached outside tolerance; value found restored";
INSTANTIATE_TEST_SUITE_P(Caps, CapTest,
                         ::testing::Values(CapCase{"KeyedShorterThanTheSettling", 0.2, 8, 0, kKeyedCap},
                                           CapCase{"KeyedShorterThanAMeasurement", 0.5, 8, 1, kKeyedCap},
                                           CapCase{"KeyedAboutTwoMeasurements", 2.0, 8, 2, kKeyedCapRestored},
                                           CapCase{"TwoMeasurements", 30, 2, 2, kPassCapRestored}),
                         CaseName());

struct FaultCase {
  const char* name;
  TestSetFault fault;
  const char* told;  // part of the outcome
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class InstrumentFaultTest : public AutoAlignTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(InstrumentFaultTest, MidAlignmentLeavesTheTransmitterOffAndTheRadioAsFound) {
  const FaultCase& c = GetParam();
  StoreValue(9);
  Bench({});
  set_->Faults().kind = c.fault;
  set_->Faults().fromReading = 4;  // during the second measurement
  set_->Faults().slowMs = 5000;
  const AlignmentRow row = Align();
  EXPECT_FALSE(row.passed);
  EXPECT_NE(row.outcome.find(c.told), std::string::npos) << row.outcome;
  EXPECT_FALSE(Radio().Keyed());
  EXPECT_EQ(Radio().Peek(kValueAddress), 9);
  EXPECT_EQ(row.asLeftValue, 9);
  EXPECT_TRUE(BlockConsistent());
  // The key-off followed the fault at once: no keying after it.
  const std::vector<std::string> heard = Heard();
  ASSERT_FALSE(heard.empty());
  int keyings = 0;
  for (const std::string& h : heard) keyings += h == "L01";
  EXPECT_EQ(keyings, 2);
}

INSTANTIATE_TEST_SUITE_P(Faults, InstrumentFaultTest,
                         ::testing::Values(FaultCase{"SlowAnswers", TestSetFault::SlowAnswers, "no answer"},
                                           FaultCase{"Timeout", TestSetFault::Timeout, "no answer"},
                                           FaultCase{"Garbage", TestSetFault::Garbage, "answered"},
                                           FaultCase{"QueueError", TestSetFault::QueueError, "reports -230"},
                                           FaultCase{"DropConnection", TestSetFault::DropConnection, "dropped"},
                                           FaultCase{"Drift", TestSetFault::Drift, "drift"}),
                         CaseName());

// Every fault of the test set at every point of the alignment where the
// radio is at stake: before it is keyed (a setting), keyed before the
// first reading, and keyed again after the search stepped the value away
// from the one found. Each time the next radio request after the fault is
// the de-key (or, not yet keyed, no keying follows at all), the value found
// is back in the radio with its checksum, and the record and the row say
// failed with the cause.
enum class FaultPhase { BeforeKeying, KeyedBeforeReading, AfterAStep };

struct PhaseFault {
  const char* name;
  TestSetFault fault;
  const char* answer;  // what a garbage answer says
  const char* told;    // part of the outcome
};

struct FaultAtPhase {
  PhaseFault fault;
  FaultPhase phase;
};

void PrintTo(const FaultAtPhase& c, std::ostream* os) {
  *os << c.fault.name
      << (c.phase == FaultPhase::BeforeKeying         ? " before keying"
          : c.phase == FaultPhase::KeyedBeforeReading ? " keyed before reading"
                                                      : " after a step");
}

constexpr PhaseFault kPhaseFaults[] = {
    {"Timeout", TestSetFault::Timeout, "", "no answer"},
    {"SlowPastDeadline", TestSetFault::SlowAnswers, "", "no answer"},
    {"Words", TestSetFault::Garbage, "\x1b[2J#!\x07garbage", "answered"},
    {"NotANumber", TestSetFault::Garbage, "+9.91E+37", "answered \"+9.91E+37\""},
    {"NaN", TestSetFault::Garbage, "NAN", "answered \"NAN\""},
    {"Infinity", TestSetFault::Garbage, "INF", "answered \"INF\""},
    {"Huge", TestSetFault::Garbage, "+1.0E+30", "answered \"+1.0E+30\""},
    {"Negative", TestSetFault::Garbage, "-2.95E+03", "answered \"-2.95E+03\""},
    {"WrongUnit", TestSetFault::Garbage, "+3.0 W", "answered \"+3.0 W\""},
    {"ErrorQueued", TestSetFault::QueueError, "", "reports -230"},
    {"Disconnect", TestSetFault::DropConnection, "", "dropped"},
    {"HalfAnswer", TestSetFault::HalfAnswer, "", "no answer"},
};

std::vector<FaultAtPhase> AllFaultsAtAllPhases() {
  std::vector<FaultAtPhase> cases;
  for (const FaultPhase phase : {FaultPhase::BeforeKeying, FaultPhase::KeyedBeforeReading, FaultPhase::AfterAStep}) {
    for (const PhaseFault& f : kPhaseFaults) cases.push_back({f, phase});
  }
  return cases;
}

// The simulated test set's link that notes when its fault began: the radio
// requests the PC had started by then and the line's time.
class FaultWatchLink : public SimTestSetLink {
 public:
  FaultWatchLink(SimTestSet& set, SimRadio& radio) : SimTestSetLink(set), set_(set), radio_(radio) {}
  LinkResult Send(std::string_view command, int timeoutMs) override {
    const int started = radio_.RequestsStarted();
    const int64_t now = ThePlatform().Serial().LineNowNs();
    const LinkResult r = SimTestSetLink::Send(command, timeoutMs);
    if (set_.Faulting() && faultAtNs < 0) {
      faultAtNs = now;
      requestsBefore = started;
      keyedAtFault = radio_.Keyed();
    }
    return r;
  }
  int64_t faultAtNs = -1;
  int requestsBefore = 0;
  bool keyedAtFault = false;

 private:
  SimTestSet& set_;
  SimRadio& radio_;
};

class FaultPhaseTest : public AutoAlignTest, public ::testing::WithParamInterface<FaultAtPhase> {};

TEST_P(FaultPhaseTest, DeKeysAtOnceAndPutsTheValueFoundBack) {
  const FaultAtPhase& c = GetParam();
  constexpr uint8_t kFound = 9;  // far from the target: the search steps
  StoreValue(kFound);
  Bench({});
  FaultWatchLink watch(*set_, Radio());
  session_ = std::make_unique<InstrumentSession>(watch, run_.plan.commandTimeoutMs);
  ASSERT_TRUE(session_->Identify(definitions_)) << InstrumentProblemSentence(session_->Problem());
  TestSetFaults& f = set_->Faults();
  f.kind = c.fault.fault;
  f.garbage = c.fault.answer;
  f.slowMs = run_.plan.commandTimeoutMs + 1000;
  if (c.phase == FaultPhase::BeforeKeying) f.fromSetting = 1;
  if (c.phase == FaultPhase::KeyedBeforeReading) f.fromReading = 1;
  if (c.phase == FaultPhase::AfterAStep) f.fromReading = run_.plan.readings + 1;
  ForgetRequests();

  const AlignmentRow row = Align();

  ASSERT_GE(watch.faultAtNs, 0) << "the fault never began";
  EXPECT_FALSE(row.passed);
  EXPECT_NE(row.outcome.find(c.fault.told), std::string::npos) << row.outcome;
  EXPECT_FALSE(Radio().Keyed());
  EXPECT_EQ(Radio().Peek(kValueAddress), kFound);
  EXPECT_EQ(row.asLeftValue, kFound);
  EXPECT_TRUE(BlockConsistent());
  EXPECT_EQ(watch.keyedAtFault, c.phase != FaultPhase::BeforeKeying);
  if (c.phase == FaultPhase::AfterAStep) {
    ASSERT_EQ(row.steps.size(), 1u);
    EXPECT_NE(row.outcome.find("value found restored"), std::string::npos) << row.outcome;
  }

  // The next radio request after the fault: the de-key, and no keying after it.
  const std::deque<RequestRecord>& requests = Radio().Requests();
  auto next = std::find_if(requests.begin(), requests.end(),
                           [&](const RequestRecord& r) { return r.number > watch.requestsBefore; });
  if (watch.keyedAtFault) {
    ASSERT_NE(next, requests.end());
    EXPECT_EQ(DescribeRequest(*next), "L81") << "the first request after the fault";
    std::printf("[ figures ] %s: de-keyed %.0f ms after the fault began (command deadline %d ms)\n",
                CaseNameOf(::testing::PrintToString(c)).c_str(), static_cast<double>(next->at - watch.faultAtNs) / 1e6,
                run_.plan.commandTimeoutMs);
  }
  for (auto r = next; r != requests.end(); ++r) EXPECT_NE(DescribeRequest(*r), "L01") << "keyed after the fault";

  const VisitRecord record = TheVisit();
  ASSERT_EQ(record.alignments.size(), 1u);
  EXPECT_FALSE(record.alignments[0].passed);
  EXPECT_EQ(record.alignments[0].outcome, row.outcome);
  EXPECT_EQ(record.alignments[0].asLeftValue, kFound);
}

INSTANTIATE_TEST_SUITE_P(FaultsByPhase, FaultPhaseTest, ::testing::ValuesIn(AllFaultsAtAllPhases()), CaseName());

TEST_F(AutoAlignTest, EscapeStopsAtOnceDeKeyedWithTheValueFoundBack) {
  StoreValue(9);
  Bench({});
  observer_.stopAfterAsks = 6;
  const AlignmentRow row = Align();
  EXPECT_FALSE(row.passed);
  EXPECT_NE(row.outcome.find("stopped"), std::string::npos) << row.outcome;
  EXPECT_FALSE(Radio().Keyed());
  EXPECT_EQ(Radio().Peek(kValueAddress), 9);
}

// The observer of an alignment that the end of the program cuts short:
// once the search has stepped the value away from the one found and keyed
// the radio again, at its first reading, the end comes (a request) and the
// guardian's state is taken as a SIGKILL would leave it.
class CutShortObserver : public CountingObserver {
 public:
  CutShortObserver(HeadlessPlatform& world, SimRadio& radio) : world_(world), radio_(radio) {}
  void Measured(const AlignProgress& p) override {
    CountingObserver::Measured(p);
    stepped = p.pass >= 1;
  }
  bool StopRequested() override {
    if (stepped && radio_.Keyed() && kept.empty()) {
      kept = InMemoryGuardian().Kept();
      memory = radio_.Memory();
      if (endSignal != 0) world_.RequestEnd(endSignal);
    }
    return CountingObserver::StopRequested() || EndingProgram();
  }
  int endSignal = 0;
  bool stepped = false;
  std::vector<uint8_t> kept;
  MemoryImage memory{};

 private:
  HeadlessPlatform& world_;
  SimRadio& radio_;
};

class EndMidSearchTest : public AutoAlignTest, public ::testing::WithParamInterface<int> {};

TEST_P(EndMidSearchTest, PutsTheValueFoundBackAndSaysWhy) {
  StoreValue(9);
  Bench({});
  CutShortObserver observer(World(), Radio());
  observer.endSignal = GetParam();
  const AlignmentRow row = AlignLowPort(*session_, run_, observer);
  ASSERT_FALSE(observer.kept.empty()) << "the search never stepped";
  EXPECT_NE(observer.memory[kValueAddress], 9) << "the end came with a trial value in the radio";
  EXPECT_FALSE(row.passed);
  const std::string name = std::string("SIG") + sigabbrev_np(GetParam());
  EXPECT_EQ(row.outcome, "the program was asked to end (" + name + "); value found restored");
  EXPECT_FALSE(Radio().Keyed());
  EXPECT_EQ(Radio().Peek(kValueAddress), 9);
  EXPECT_TRUE(BlockConsistent());
  const VisitRecord record = TheVisit();
  ASSERT_EQ(record.alignments.size(), 1u);
  EXPECT_EQ(record.alignments[0].outcome, row.outcome);
  EXPECT_EQ(record.alignments[0].asLeftValue, 9);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndMidSearchTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& signal) {
                           return std::string("SIG") + sigabbrev_np(signal.param);
                         });

// Killed mid-search, the program leaves the guardian the block as found:
// it puts that back, as it would have itself, rather than the trial value.
// Once the search has passed, the value it passed with stays.
TEST_F(AutoAlignTest, KilledMidSearchTheGuardianPutsTheValueFoundBack) {
  StoreValue(9);
  Bench({});
  CutShortObserver observer(World(), Radio());
  const AlignmentRow row = AlignLowPort(*session_, run_, observer);
  ASSERT_TRUE(row.passed) << row.outcome;
  ASSERT_FALSE(observer.kept.empty());
  const std::vector<uint8_t> afterPass = InMemoryGuardian().Kept();

  // As the radio was when the program died: keyed on a trial value.
  Radio().Memory() = observer.memory;
  ASSERT_NE(Radio().Peek(kValueAddress), 9);
  ResetProgramState();
  World().RequestEnd(SIGKILL);
  MakeRadioSafeAfterProgram(observer.kept);
  LetTheRadioCatchUp();
  EXPECT_FALSE(Radio().Keyed());
  EXPECT_EQ(Radio().Peek(kValueAddress), 9);
  EXPECT_TRUE(BlockConsistent());
  EXPECT_EQ(Heard().back(), "#") << "reset";

  // Killed after it passed: nothing written.
  Radio().Memory() = observer.memory;
  Radio().Poke(kValueAddress, static_cast<uint8_t>(row.asLeftValue));
  FixChecksums(Radio().Memory());
  ForgetRequests();
  ResetProgramState();
  MakeRadioSafeAfterProgram(afterPass);
  LetTheRadioCatchUp();
  EXPECT_TRUE(HeardWrites().empty());
  EXPECT_EQ(Radio().Peek(kValueAddress), row.asLeftValue);
}

TEST_F(AutoAlignTest, TheRecordHoldsAsFoundAsLeftAndEveryStep) {
  StoreValue(12);
  Bench({});
  run_.calibrationDue = "2027-06-30";
  const AlignmentRow row = Align();
  ASSERT_TRUE(row.passed) << row.outcome;
  const VisitRecord record = TheVisit();
  ASSERT_EQ(record.alignments.size(), 1u);
  const AlignmentRow& kept = record.alignments[0];
  EXPECT_TRUE(kept.passed);
  EXPECT_EQ(kept.asFoundValue, 12);
  EXPECT_EQ(kept.asLeftValue, row.asLeftValue);
  EXPECT_DOUBLE_EQ(*kept.asFoundMeasured, *row.asFoundMeasured);
  EXPECT_DOUBLE_EQ(*kept.asLeftMeasured, *row.asLeftMeasured);
  EXPECT_EQ(kept.instrument, "Hewlett-Packard,8920B,US35000123,B.07.02");
  EXPECT_EQ(kept.calibrationDue, "2027-06-30");
  EXPECT_DOUBLE_EQ(kept.target, 3.0);
  EXPECT_DOUBLE_EQ(kept.tolerance, 0.15);
  ASSERT_EQ(kept.steps.size(), row.steps.size());
  for (size_t i = 0; i < kept.steps.size(); ++i) {
    EXPECT_EQ(kept.steps[i].value, row.steps[i].value);
    EXPECT_DOUBLE_EQ(kept.steps[i].measured, row.steps[i].measured);
  }
  EXPECT_EQ(kept.steps.front().value, 12);
  EXPECT_EQ(kept.steps.back().value, row.asLeftValue);
}

// Aligned, then found off again and aligned once more within the same
// second of the clock: each alignment's write keeps its own archive of the
// block as read, neither replacing the other.
TEST_F(AutoAlignTest, TwoAlignmentsInOneSecondKeepAnArchiveEach) {
  Bench({});
  std::vector<std::string> archives;
  for (int round = 0; round < 2; ++round) {
    StoreValue(static_cast<uint8_t>(9 + round));
    World().SetTimeOfDay(10, 20, 30, 0);
    const AlignmentRow row = Align();
    ASSERT_TRUE(row.passed) << row.outcome;
    ASSERT_NE(row.asLeftValue, 9 + round) << "no write, no archive";
  }
  for (const auto& e : std::filesystem::directory_iterator(".")) {
    if (e.path().extension() == ".ARC") archives.push_back(e.path().filename().string());
  }
  // In reverse order the first alignment's archive ("..._102033.ARC") comes first.
  std::sort(archives.rbegin(), archives.rend());
  ASSERT_EQ(archives.size(), 2u);
  EXPECT_EQ(archives[1], archives[0].substr(0, archives[0].size() - 4) + "-2.ARC");
  // Each holds the block as its own alignment found it.
  const std::vector<uint8_t> values = {9, 10};
  for (size_t i = 0; i < 2; ++i) {
    std::ifstream in(archives[i], std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    BlockArchive a;
    ArchiveProblem why;
    ASSERT_TRUE(DecodeBlockArchive(bytes, a, why)) << ArchiveProblemSentence(why);
    EXPECT_EQ(a.block.at(kLowPortValueOffset), values[i]) << archives[i];
  }
  const VisitRecord record = TheVisit();
  ASSERT_EQ(record.archives.size(), 2u);
  EXPECT_NE(record.archives[0].file, record.archives[1].file);
}

TEST_F(AutoAlignTest, TheSignalStrengthReadingAtThePlansLevelIsStoredPlusOneWithTheGeneratorOffAfter) {
  Bench({});
  RssiPlan plan;
  plan.levelDbm = -105;
  const uint16_t block = Radio().PeekWord(0xB691);
  const AlignmentRow row = AlignRssi(*session_, plan, "2027-06-30", observer_);
  ASSERT_TRUE(row.passed) << row.outcome;
  const int expected = physics_->SignalReading(-105, true) + 1;
  EXPECT_EQ(row.asLeftValue, expected);
  EXPECT_EQ(Radio().Peek(static_cast<uint16_t>(block + 0x1B)), expected);
  EXPECT_FALSE(set_->GeneratorOn());
  EXPECT_DOUBLE_EQ(set_->GeneratorLevelDbm(), -105);
  EXPECT_NEAR(set_->GeneratorFrequencyHz(), 435.1e6, 1);
  EXPECT_FALSE(Radio().Keyed());
}

TEST_F(AutoAlignTest, TheBatteryThresholdsAreSetToThePlansVoltagesWithTheirChecksum) {
  BatteryPlan plan;
  plan.nicadRxVolts = 6.5;
  plan.alkalineTxVolts = 7.1;
  const uint16_t block = Radio().PeekWord(0xB691);
  Bench({});
  const std::vector<AlignmentRow> rows = AlignBattery(*session_, plan, "", observer_);
  ASSERT_EQ(rows.size(), 4u);
  const double volts[] = {plan.nicadRxVolts, plan.nicadTxVolts, plan.alkalineRxVolts, plan.alkalineTxVolts};
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_TRUE(rows[i].passed) << rows[i].outcome;
    const uint8_t held = Radio().Peek(static_cast<uint16_t>(block + 0x16 + i));
    EXPECT_EQ(rows[i].asLeftValue, held);
    EXPECT_NEAR(ThresholdVolts(held), volts[i], ThresholdVolts(1) / 2 + 1e-9);
  }
  const int length = Radio().Peek(0xB60D) > 0x10 ? 34 : (Radio().Peek(0xB60C) == 0x2B ? 31 : 29);
  EXPECT_TRUE(ChecksumHolds(block, length));
  EXPECT_FALSE(Radio().Keyed());
}

}  // namespace
