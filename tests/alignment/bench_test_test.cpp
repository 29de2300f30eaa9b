// The bench test and the run of automatic alignments on the simulated
// bench: a line per measurement on each test frequency and at each of the
// plan's generator levels, each against the plan's limits.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "alignment/threshold_text.h"
#include "case_names.h"
#include "record/sqlite_record_store.h"
#include "record/service_record.h"
#include "test_set_fixture.h"
#include "ui/instrument_words.h"

namespace {

// Copies what the run reports, in the order reported, so that a test can compare it with the
// result returned at the end. The counters asks and stopAfterAsks are set through this object too,
// which makes one observer both the recorder and the way to stop a run.
class BenchLines : public CountingObserver {
 public:
  void BenchLine(const BenchTestLine& line) override { told.push_back(line); }
  void Finished(AlignKind kind, const AlignmentRow& row) override { finished.push_back({kind, row}); }
  std::vector<BenchTestLine> told;
  std::vector<std::pair<AlignKind, AlignmentRow>> finished;
};

class BenchTest : public AutoAlignTest {
 protected:
  // The shipped VX27's test frequencies (the test's model file has one).
  void SetUp() override {
    AutoAlignTest::SetUp();
    TomlProblem why;
    // A fatal failure here makes GoogleTest skip the test body, so a test doesn't go on with a
    // half-read plan.
    ASSERT_TRUE(LoadTestPlan(VX_SOURCE_DIR "/data/plans/VX27.PLAN.TOML", plan_, why)) << TomlProblemSentence(why);
    plan_.bench.frequenciesMhz = {403.1, 410.1, 420.1, 430.1, 435.2, 445.1, 455.1, 469.9};
  }
  // The plan is read at the call, so a test has to make its changes to plan_ first.
  BenchTestResult Test() { return RunBenchTest(*session_, plan_, "2027-06-30", lines_); }
  // The lines that failed, as "what@MHz" (signal strength lines "rssi@dBm").
  static std::set<std::string> Failing(const BenchTestResult& r) {
    // A set makes the comparison independent of the order of the lines, but two failures with the
    // same label would count as one.
    std::set<std::string> failing;
    for (const BenchTestLine& l : r.lines) {
      if (l.passed) continue;
      // Indexed by the number of the BenchMeasure, so the words must stay in the enum's order.
      const char* what[] = {"power", "error", "deviation", "rssi"};
      char at[32];
      std::snprintf(at, sizeof at, "%.1f", l.levelDbm ? *l.levelDbm : l.mhz);
      failing.insert(std::string(what[static_cast<int>(l.what)]) + "@" + at);
    }
    return failing;
  }
  TestPlan plan_;
  BenchLines lines_;
};

struct BenchCase {
  const char* name;
  // A plain function pointer, so the lambdas in the case table can't capture anything.
  void (*radio)(BenchRadioTraits&);
  std::set<std::string> failing;
};
// GoogleTest finds this by its name and argument type, and shows the case's name in a failure
// instead of the bytes of the struct.
void PrintTo(const BenchCase& c, std::ostream* os) { *os << c.name; }

class BenchCaseTest : public BenchTest, public ::testing::WithParamInterface<BenchCase> {};

TEST_P(BenchCaseTest, ALinePerMeasurementOnEachTestFrequencyAndLevelJudgedByThePlan) {
  const BenchCase& c = GetParam();
  BenchRadioTraits traits;
  c.radio(traits);
  // Aligned first, so that the deviation lines measure the radio, not the value found.
  Radio().Poke(0xB648, 20);
  // The poke changes a byte under a checksum, which has to be made to agree again before the
  // session meets this memory.
  FixChecksums(Radio().Memory());
  Bench(traits);
  const BenchTestResult r = Test();
  EXPECT_EQ(r.failure, "");
  const std::vector<double> frequencies = BenchTestFrequencies(plan_.bench);
  ASSERT_EQ(frequencies.size(), 8u);
  // Three lines for each of the eight frequencies, then one for each signal strength level.
  ASSERT_EQ(r.lines.size(), 3 * frequencies.size() + plan_.bench.rssiLevels.size());
  for (size_t i = 0; i < frequencies.size(); ++i) {
    for (size_t k = 0; k < 3; ++k) {
      // The lines go frequency by frequency, and within one in the enum's order: index 3 * 1 + 2 =
      // 5 is the deviation at 410.1 MHz.
      EXPECT_DOUBLE_EQ(r.lines[3 * i + k].mhz, frequencies[i]);
      EXPECT_EQ(r.lines[3 * i + k].what, static_cast<BenchMeasure>(k));
    }
  }
  for (size_t i = 0; i < plan_.bench.rssiLevels.size(); ++i) {
    const BenchTestLine& l = r.lines[3 * frequencies.size() + i];
    EXPECT_EQ(l.what, BenchMeasure::SignalStrength);
    EXPECT_DOUBLE_EQ(*l.levelDbm, plan_.bench.rssiLevels[i].levelDbm);
    // The signal strength lines carry a frequency of their own, which isn't one of the eight keyed
    // on.
    EXPECT_NEAR(l.mhz, 435.1, 1e-9);
  }
  EXPECT_EQ(Failing(r), c.failing);
  EXPECT_EQ(r.passed, c.failing.empty());
  EXPECT_EQ(lines_.told.size(), r.lines.size()) << "each line told as it is measured";
  EXPECT_FALSE(Radio().Keyed());
  EXPECT_FALSE(set_->GeneratorOn());
  EXPECT_LE(r.keyedS, plan_.bench.maxKeyedS);
  EXPECT_EQ(Radio().Peek(0xB648), 20) << "measures only";
}

INSTANTIATE_TEST_SUITE_P(
    Radios, BenchCaseTest,
    ::testing::Values(BenchCase{"Nominal", [](BenchRadioTraits&) {}, {}},
                      BenchCase{"PowerFallsAtTheTopOfTheBand",
                                [](BenchRadioTraits& radio) {
                                  radio.powerW = 4.3;
                                  // The slope makes the case fail at the top of the band alone:
                                  // from 445.1 to 455.1 MHz it takes off 10 x 0.02 = 0.2 W, and
                                  // the plan's minimum has to lie within that drop. Changing the
                                  // power, the slope or the plan's minimum can move the first
                                  // failing frequency.
                                  radio.powerSlopeWPerMhz = -0.02;
                                },
                                {"power@455.1", "power@469.9"}},
                      BenchCase{"OffFrequency", [](BenchRadioTraits& radio) { radio.frequencyErrorHz = 900; },
                                {"error@403.1", "error@410.1", "error@420.1", "error@430.1", "error@435.2",
                                 "error@445.1", "error@455.1", "error@469.9"}},
                      BenchCase{"DeafReceiver", [](BenchRadioTraits& radio) { radio.rssiOffsetDb = -20; },
                                {"rssi@-110.0", "rssi@-90.0"}},
                      BenchCase{"LowDeviation", [](BenchRadioTraits& radio) { radio.gainKhz = 0.07; },
                                {"deviation@403.1", "deviation@410.1", "deviation@420.1", "deviation@430.1",
                                 "deviation@435.2", "deviation@445.1", "deviation@455.1", "deviation@469.9"}}),
    CaseName());

TEST_F(BenchTest, ThePlansFrequenciesAndLevelsReplaceTheModelsAndTheReceiverFollowsEach) {
  Radio().Poke(0xB648, 20);
  FixChecksums(Radio().Memory());
  Bench({});
  plan_.bench.frequenciesMhz = {440.0, 460.0};
  plan_.bench.rssiLevels = {{-120, 80, 110}};
  const BenchTestResult r = Test();
  ASSERT_TRUE(r.passed) << r.failure;
  // Two frequencies with three lines each, and one level: 2 * 3 + 1 = 7. Index 3 is therefore the
  // power on the second frequency and index 6 the signal strength line.
  ASSERT_EQ(r.lines.size(), 7u);
  EXPECT_DOUBLE_EQ(r.lines[3].mhz, 460.0);
  EXPECT_DOUBLE_EQ(*r.lines[6].levelDbm, -120);
  // A receiver left on the first frequency would have heard no carrier on the second.
  EXPECT_GT(r.lines[3].measured, 4.0);
}

TEST_F(BenchTest, WithoutFrequenciesInThePlanTheModelsTestFrequenciesAreKeyedOn) {
  Bench({});
  plan_.bench.frequenciesMhz.clear();
  EXPECT_EQ(BenchTestFrequencies(plan_.bench), std::vector<double>{435.2});
  const BenchTestResult r = Test();
  // Three lines on the one frequency and two for the shipped plan's levels.
  ASSERT_EQ(r.lines.size(), 5u) << r.failure;
  EXPECT_DOUBLE_EQ(r.lines[0].mhz, 435.2);
  EXPECT_NEAR(set_->ReceiverFrequencyHz(), 435.2e6, 1);
}

TEST_F(BenchTest, AFrequencyOutsideTheModelsTransmitLimitsIsNeverKeyed) {
  Bench({});
  plan_.bench.frequenciesMhz = {435.0, 520.0};
  const BenchTestResult r = Test();
  EXPECT_FALSE(r.passed);
  EXPECT_NE(r.failure.find("520.000 MHz is outside the model's transmit limits"), std::string::npos) << r.failure;
  // The three lines are those of 435.0 MHz. The run ends when it comes to 520.0 MHz, before the
  // signal strength lines.
  EXPECT_EQ(r.lines.size(), 3u);
  int keyings = 0;
  // The comparison adds 1 for a key request and 0 for another, so this counts how often the radio
  // was told to transmit.
  for (const std::string& h : Heard()) keyings += h == "L01";
  EXPECT_EQ(keyings, 1);
  EXPECT_FALSE(Radio().Keyed());
}

TEST_F(BenchTest, TheKeyedTimeCapAndTheDutyCycleAreKept) {
  Bench({});
  plan_.bench.maxKeyedS = 2.5;  // about three keyings
  const uint64_t start = ThePlatform().MonotonicMs();
  const BenchTestResult r = Test();
  // The clock is read right around the run, so the pauses that keep the duty cycle have to fall
  // inside it.
  const double elapsedS = static_cast<double>(ThePlatform().MonotonicMs() - start) / 1000.0;
  EXPECT_FALSE(r.passed);
  EXPECT_NE(r.failure.find("keyed-time cap"), std::string::npos) << r.failure;
  EXPECT_LE(r.keyedS, plan_.bench.maxKeyedS);
  // One whole frequency was measured, so the limits above aren't met merely by not keying.
  EXPECT_GE(r.lines.size(), 3u);
  EXPECT_LE(r.keyedS / elapsedS, plan_.lowPort.dutyCycle + 0.01);
  EXPECT_FALSE(Radio().Keyed());
}

TEST_F(BenchTest, EscapeStopsItDekeyedWithTheGeneratorOff) {
  Bench({});
  for (const int asks : {2, 10}) {  // between keyings, and while the generator is on
    SCOPED_TRACE(asks);
    // The same observer serves both rounds. Without the reset the second would start from the
    // first one's count and stop at another moment than the one meant.
    lines_.asks = 0;
    lines_.stopAfterAsks = asks;
    const BenchTestResult r = Test();
    EXPECT_FALSE(r.passed);
    EXPECT_NE(r.failure.find("stopped"), std::string::npos) << r.failure;
    EXPECT_FALSE(Radio().Keyed());
    EXPECT_FALSE(set_->GeneratorOn());
  }
}

TEST_F(BenchTest, ADroppedTestSetEndsItDekeyedAndTheRecordHoldsEveryLineMeasured) {
  Bench({});
  set_->Faults().kind = TestSetFault::DropConnection;
  // Three readings per frequency put readings 1 to 6 on the first two, so six lines are complete
  // when the seventh fails.
  set_->Faults().fromReading = 7;  // the first reading on the third frequency
  const BenchTestResult r = Test();
  EXPECT_FALSE(r.passed);
  EXPECT_NE(r.failure.find("dropped"), std::string::npos) << r.failure;
  EXPECT_EQ(r.lines.size(), 6u);
  EXPECT_FALSE(Radio().Keyed());
  const VisitRecord record = TheVisit();
  ASSERT_EQ(record.alignments.size(), 6u);
  EXPECT_EQ(record.alignments[0].name, "bench test RF power 403.100 MHz");
  EXPECT_EQ(record.alignments[5].name, "bench test FM deviation 410.100 MHz");
  EXPECT_DOUBLE_EQ(*record.alignments[3].asLeftMeasured, r.lines[3].measured);
  // The record keeps limits as a middle and a half-width: limits of 4.5 and 5.5 W would be held as
  // 5.0 with a tolerance of 0.5. Subtracting and adding the tolerance must give the plan's limits
  // back.
  EXPECT_DOUBLE_EQ(record.alignments[0].target - record.alignments[0].tolerance, plan_.bench.powerMinW);
  EXPECT_DOUBLE_EQ(record.alignments[0].target + record.alignments[0].tolerance, plan_.bench.powerMaxW);
  EXPECT_EQ(record.alignments[0].calibrationDue, "2027-06-30");
}

TEST_F(BenchTest, AllAlignsTheLowPortThenTheSignalStrengthThenTheBattery) {
  Bench({});
  const std::vector<AlignmentRow> rows = AutoAlign(*session_, plan_, AlignWhat::All, "", lines_);
  // One row for the low port, one for the signal strength and four for the battery thresholds.
  ASSERT_EQ(rows.size(), 6u);
  for (const AlignmentRow& row : rows) EXPECT_TRUE(row.passed) << row.name << ": " << row.outcome;
  ASSERT_EQ(lines_.finished.size(), 6u);
  EXPECT_EQ(lines_.finished[0].first, AlignKind::LowPort);
  EXPECT_EQ(lines_.finished[1].first, AlignKind::Rssi);
  EXPECT_EQ(lines_.finished[5].first, AlignKind::Battery);
  EXPECT_FALSE(Radio().Keyed());
}

TEST_F(BenchTest, AllStopsAfterALowPortThatFails) {
  BenchRadioTraits traits;
  traits.gainKhz = 0.04;
  traits.offsetKhz = 0.5;
  Bench(traits);
  // The address is 0x1B past the one held in the word at 0xB691. The byte is read before the run,
  // to show afterwards that the run left it as it was.
  const uint8_t setting = Radio().Peek(static_cast<uint16_t>(Radio().PeekWord(0xB691) + 0x1B));
  const std::vector<AlignmentRow> rows = AutoAlign(*session_, plan_, AlignWhat::All, "", lines_);
  // The single row is the failed low port's; the signal strength and battery alignments add none
  // because they aren't started.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_FALSE(rows[0].passed);
  EXPECT_EQ(Radio().Peek(static_cast<uint16_t>(Radio().PeekWord(0xB691) + 0x1B)), setting);
}

// The battery thresholds with and without the test set's supply.
struct BatteryCase {
  const char* name;
  TestSetDialect dialect;  // the Viavi 8800 has a supply, the HP 8920 none
  TestSetFault fault;
  int stopAfterAsks;       // -1: never
  double nicadRxVolts;
  bool passed;
  const char* outcome;     // part of every row's
  int faultFromSetting = 0;  // the fault's first setting (the test's own supply setting is the first)
};
void PrintTo(const BatteryCase& c, std::ostream* os) { *os << c.name; }

class BatteryTest : public BenchTest, public ::testing::WithParamInterface<BatteryCase> {};

TEST_P(BatteryTest, FromTheSupplyTheRadiosOwnReadingWithItsWarningCheckedElseThePlansVoltages) {
  const BatteryCase& c = GetParam();
  BenchRadioTraits traits;
  traits.batteryGainError = 0.03;  // the radio's converter reads 3 % high
  Bench(traits, c.dialect);
  set_->Faults().kind = c.fault;
  set_->Faults().fromSetting = c.faultFromSetting;
  const bool supply = c.dialect == TestSetDialect::Viavi8800;
  // Given to the simulated set directly, this is the voltage the alignment finds and has to
  // restore. It counts as the first setting, so a fault from setting 3 strikes at the alignment's
  // second.
  if (supply) set_->Handle("SUPP:VOLT 11.0 V");
  lines_.stopAfterAsks = c.stopAfterAsks;
  plan_.battery.nicadRxVolts = c.nicadRxVolts;
  const uint16_t block = Radio().PeekWord(0xB691);
  // The threshold bytes before the alignment, in the order of the rows and of the addresses from
  // block + 0x16; the voltages below follow the same order.
  const uint8_t found[] = {157, 150, 145, 140};
  const std::vector<AlignmentRow> rows = AlignBattery(*session_, plan_.battery, "", lines_);
  ASSERT_EQ(rows.size(), 4u);
  const double volts[] = {plan_.battery.nicadRxVolts, plan_.battery.nicadTxVolts, plan_.battery.alkalineRxVolts,
                          plan_.battery.alkalineTxVolts};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(rows[i].passed, c.passed) << rows[i].outcome;
    EXPECT_NE(rows[i].outcome.find(c.outcome), std::string::npos) << rows[i].outcome;
    const uint8_t held = Radio().Peek(static_cast<uint16_t>(block + 0x16 + i));
    EXPECT_EQ(rows[i].asLeftValue, held);
    EXPECT_EQ(rows[i].asFoundValue, found[i]);
    if (!c.passed) {
      // Holds for all four bytes, even where the run stopped on the third: thresholds already
      // worked out must not stay behind without the rest.
      EXPECT_EQ(held, found[i]) << "never half-way";
    } else if (supply) {
      // With a converter 3 % high, 8.6 V looks like about 8.86 V to the radio. The byte must match
      // that reading, or the warning would come at another battery voltage than the plan's.
      EXPECT_EQ(held, physics_->BatteryReading(volts[i])) << "the radio's own reading at the plan's voltage";
      ASSERT_EQ(rows[i].steps.size(), 3u);
      EXPECT_EQ(rows[i].steps[1].value, 0) << "no warning above";
      EXPECT_EQ(rows[i].steps[2].value, 1) << "a warning below";
    } else {
      // Without a supply the byte is worked out from the plan's voltage, and the nearest count can
      // be off by up to half a step. The 1e-9 allows for floating-point rounding.
      EXPECT_NEAR(ThresholdVolts(held), volts[i], ThresholdVolts(1) / 2 + 1e-9);
    }
  }
  // Checked after failed runs too, since a block with its old thresholds still needs a matching
  // checksum.
  EXPECT_TRUE(ChecksumHolds(block, 34));
  if (supply) {
    EXPECT_DOUBLE_EQ(set_->SupplyVolts(), 11.0) << "the supply back as found";
  }
  EXPECT_FALSE(Radio().Keyed());
}

// The voltages in the outcomes lie 0.15 V either side of nicadRxVolts: 10.9 + 0.15 = 11.05 V goes
// over the 11.00 V maximum, and 8.6 - 0.15 = 8.45 V is where the warning should be on, which a
// stuck supply doesn't bring about. A change to nicadRxVolts in a case changes the text expected
// with it.
INSTANTIATE_TEST_SUITE_P(
    Supplies, BatteryTest,
    ::testing::Values(
        BatteryCase{"Supply", TestSetDialect::Viavi8800, TestSetFault::None, -1, 8.6, true, "its warning checked"},
        BatteryCase{"NoSupply", TestSetDialect::Hp8920, TestSetFault::None, -1, 8.6, true, "no programmable supply"},
        BatteryCase{"AboveTheSupplysMaximum", TestSetDialect::Viavi8800, TestSetFault::None, -1, 10.9, false,
                    "the plan would apply 11.05 V, above its supply_max_volts 11.00 V; nothing applied"},
        BatteryCase{"SupplyStuck", TestSetDialect::Viavi8800, TestSetFault::SupplyStuck, -1, 8.6, false,
                    "the radio's low-battery warning is off at 8.45 V"},
        BatteryCase{"StoppedOnTheThird", TestSetDialect::Viavi8800, TestSetFault::None, 6, 8.6, false, "stopped"},
        // The session ends at the error, and the supply still goes back.
        BatteryCase{"ErrorAfterASupplySetting", TestSetDialect::Viavi8800, TestSetFault::QueueError, -1, 8.6, false,
                    "reports -230", 3}),
    CaseName());

}  // namespace
