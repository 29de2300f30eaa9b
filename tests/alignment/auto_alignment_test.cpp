// The automatic low-port alignment on the simulated bench: the radio and
// the test set in this process, coupled as by a cable, on the headless clock.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "alignment/threshold_text.h"
#include "case_names.h"
#include "record/sqlite_record_store.h"
#include "record/service_record.h"
#include "test_set_fixture.h"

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

TEST_F(AutoAlignTest, TheKeyedTimeCapEndsTheAlignmentAndTheDutyCycleIsKept) {
  run_.plan.maxKeyedS = 2.0;  // about two measurements
  run_.plan.toleranceKhz = 0.01;
  BenchRadioTraits traits;
  traits.noiseKhz = 0.05;
  StoreValue(10);
  Bench(traits);
  const uint64_t start = ThePlatform().MonotonicMs();
  const AlignmentRow row = Align();
  const double elapsedS = static_cast<double>(ThePlatform().MonotonicMs() - start) / 1000.0;
  EXPECT_FALSE(row.passed);
  EXPECT_LE(row.keyedS, run_.plan.maxKeyedS);
  EXPECT_LE(row.keyedS / elapsedS, run_.plan.dutyCycle + 0.01);
  EXPECT_EQ(Radio().Peek(kValueAddress), 10);
  EXPECT_FALSE(Radio().Keyed());
}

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

TEST_F(AutoAlignTest, TheRecordHoldsAsFoundAsLeftAndEveryStep) {
  StoreValue(12);
  Bench({});
  run_.calibrationDue = "2027-06-30";
  const AlignmentRow row = Align();
  ASSERT_TRUE(row.passed) << row.outcome;
  VisitRecord record;
  ASSERT_TRUE(LoadTheVisit(record));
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
  const std::vector<AlignmentRow> rows = AlignBattery(plan, "bench", "", observer_);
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
