// The simulated test set's SCPI: long and short forms in any case, units on
// numbers, the error queue, and its coupling to the radio's state.
#include <gtest/gtest.h>

#include "sim/sim_test_set.h"

namespace {

// The lambda reads cable_ whenever it is called, so a test can change the cable between two
// commands. physics_ and cable_ stand before set_ because set_ is built on them. Ask turns a
// missing answer into "(none)", which keeps it apart from an empty one.
class SimTestSetTest : public ::testing::Test {
 protected:
  BenchPhysics physics_;
  CableState cable_{true, 16};
  SimTestSet set_{TestSetDialect::Hp8920, physics_, [this] { return cable_; }};
  std::string Ask(const std::string& line) { return set_.Handle(line).answer.value_or("(none)"); }
};

TEST_F(SimTestSetTest, LongAndShortFormsInAnyCaseWithUnits) {
  set_.Handle("RFAN:FREQ 435.2 MHZ");
  EXPECT_DOUBLE_EQ(set_.ReceiverFrequencyHz(), 435.2e6);
  set_.Handle(":rfanalyzer:frequency 440000 kHz");
  EXPECT_DOUBLE_EQ(set_.ReceiverFrequencyHz(), 440e6);
  // A semicolon separates two commands on one line, each with its full header.
  set_.Handle("RfGenerator:AMPLitude -110 DBM;RFG:AMPL:STAT ON");
  EXPECT_DOUBLE_EQ(set_.GeneratorLevelDbm(), -110);
  EXPECT_TRUE(set_.GeneratorOn());
  // Also shows that none of the spellings above left an error behind.
  EXPECT_EQ(Ask("SYST:ERR?"), "+0,\"No error\"");
  EXPECT_EQ(Ask("RFANA:FREQ 1"), "(none)") << "neither form";
  EXPECT_EQ(Ask("SYSTEM:ERROR?"), "-113,\"Undefined header\"");
}

TEST_F(SimTestSetTest, DeviationFollowsTheValueAndTheKeyOnTheCable) {
  double at16 = 0, at24 = 0;
  ASSERT_TRUE(std::sscanf(Ask("MEAS:AFR:FM?").c_str(), "%lf", &at16) == 1);
  cable_.lowPortValue = 24;
  // The same query in its long form; only the cable's value has changed since the first reading.
  ASSERT_TRUE(std::sscanf(Ask("measure:afrx:fm?").c_str(), "%lf", &at24) == 1);
  EXPECT_GT(at24, at16 + 500);
  cable_.keyed = false;
  double off = 0;
  ASSERT_TRUE(std::sscanf(Ask("MEAS:AFR:FM?").c_str(), "%lf", &off) == 1);
  EXPECT_LT(off, 50);
}

TEST_F(SimTestSetTest, AReceiverTunedAwayFromTheRadiosChannelHearsNoCarrier) {
  cable_.mhz = 435.2;
  double on = 0, away = 0;
  set_.Handle("RFAN:FREQ 435.2 MHZ");
  ASSERT_TRUE(std::sscanf(Ask("MEAS:RFR:POW?").c_str(), "%lf", &on) == 1);
  set_.Handle("RFAN:FREQ 435.3 MHZ");
  // The conversion must be asserted: away starts at 0, so an answer that is no number would
  // otherwise pass the last check.
  ASSERT_TRUE(std::sscanf(Ask("MEAS:RFR:POW?").c_str(), "%lf", &away) == 1);
  EXPECT_GT(on, 4.0);
  EXPECT_EQ(away, 0.0);
}

TEST(SimTestSetSupply, TheViaviSupplyFeedsItsOutputUnlessStuckAndTheHpHasNone) {
  BenchPhysics physics;
  const auto cable = [] { return CableState{}; };
  SimTestSet hp(TestSetDialect::Hp8920, physics, cable), viavi(TestSetDialect::Viavi8800, physics, cable);
  EXPECT_FALSE(hp.SupplyOutputVolts());
  // Set before the fault is switched on, so that the stuck output has 8.4 V to hold when the
  // setting moves to 7.0.
  viavi.Handle("SUPP:VOLT 8.4 V");
  EXPECT_DOUBLE_EQ(*viavi.SupplyOutputVolts(), 8.4);
  EXPECT_EQ(viavi.Handle("SUPPLY:VOLTAGE?").answer.value_or(""), "+8.40000000E+00");
  viavi.Faults().kind = TestSetFault::SupplyStuck;
  viavi.Handle("SUPP:VOLT 7.0 V");
  EXPECT_DOUBLE_EQ(viavi.SupplyVolts(), 7.0) << "its setting follows";
  EXPECT_DOUBLE_EQ(*viavi.SupplyOutputVolts(), 8.4) << "its output does not";
}

TEST_F(SimTestSetTest, ABadNumberIsAnErrorInTheQueue) {
  set_.Handle("RFAN:FREQ lots");
  EXPECT_EQ(Ask("SYST:ERR?"), "-104,\"Data type error\"");
  // Reading an error takes it off the queue, so the second query finds none.
  EXPECT_EQ(Ask("SYST:ERR?"), "+0,\"No error\"");
}

}  // namespace
