// The radio commands against the simulated radio on the virtual clock, with
// each of its faults made to happen.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "headless_test.h"
#include "radiolink/radio_commands.h"
#include "radiolink/radio_link_state.h"
#include "radiolink/serial_driver.h"
#include "screen/text_screen.h"
#include "sim/sim_radio.h"
#include "sim/sim_serial_ports.h"

namespace {

// A fault that never stops, and one that hits a single request (or, for a
// busy bus, three seconds of chatter: less than the five-second bound).
struct FaultCase {
  const char* kind;
  BusStatus persistent;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.kind; }

const FaultCase kFaults[] = {
    {"corrupt", BusBadChecksum}, {"parity", BusParityError},     {"framing", BusCollision},
    {"truncate", BusCharTimeout}, {"nak", BusNak},               {"noreply", BusNoReply},
    {"drop-echo", BusNoEcho},    {"corrupt-echo", BusCollision}, {"parity-echo", BusCollision},
    {"busy", BusBusy},           {"dead", BusNoReply},
};

// Long enough for five attempts, a recovery and the repeat of every command
// in a test, short of anything that would look like a hang.
constexpr uint64_t kNoHangMs = 120000;

class SimScenarioTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    radio_ = std::make_shared<SimRadio>(RadioModel::Vx27);
    World().SetSerial(std::make_unique<SimSerialPorts>(radio_));
    OpenRadioPort(1200, kLineControl8N1);
  }

  // Arms "kind:next[:times]" on the next request the computer starts
  // (offset further ones on).
  void Arm(const std::string& kind, int times, int offset = 0) {
    const int first = radio_->RequestsStarted() + 1 + offset;
    std::string error;
    const auto fault = ParseFault(kind + ":" + std::to_string(first) + ":" + std::to_string(times), error);
    ASSERT_TRUE(fault.has_value()) << error;
    radio_->Faults().Add(*fault);
  }

  std::vector<uint8_t> Memory(uint16_t address, size_t n) const {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < n; ++i) bytes.push_back(radio_->Peek(static_cast<uint16_t>(address + i)));
    return bytes;
  }

  std::shared_ptr<SimRadio> radio_;
};

class SimFaultTest : public SimScenarioTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(SimFaultTest, PersistentFaultEndsWithItsStatusAndNoHang) {
  UseLowSpeed();
  (void)SendStop();
  ASSERT_EQ(gBusStatusVariable, BusOk);
  Arm(GetParam().kind, 0);
  const uint64_t start = World().ElapsedMs();
  uint8_t value = 0;
  (void)ReadRadioByte(value, 0xB60D);
  EXPECT_EQ(gBusStatusVariable, GetParam().persistent);
  EXPECT_LT(World().ElapsedMs() - start, kNoHangMs);
}

TEST_P(SimFaultTest, SingleFaultIsOvercomeByTheNextAttempt) {
  UseLowSpeed();
  (void)SendStop();
  const bool busy = std::string(GetParam().kind) == "busy";
  Arm(GetParam().kind, busy ? 3000 : 1);
  uint8_t value = 0;
  (void)ReadRadioByte(value, 0xB60D);
  EXPECT_EQ(gBusStatusVariable, BusOk);
  EXPECT_EQ(value, radio_->Peek(0xB60D));
}

// The bandwidth screen's programming step at 9600 bits per second: the block,
// then its checksum byte. Whatever the fault and wherever it hits, a write
// reported done is in the radio's memory.
TEST_P(SimFaultTest, WriteReportedDoneIsInTheRadio) {
  for (const int offset : {0, 1, 2, 3}) {
    for (const int times : {1, 0}) {
      SCOPED_TRACE(std::string(GetParam().kind) + " from chunk " + std::to_string(offset + 1) +
                   (times == 0 ? " on" : " once"));
      radio_->Faults().Clear();
      radio_->PowerOn();
      OpenLinkRadioSpeedFirst();
      ASSERT_EQ(gSerialDriver.Timing.BusSpeed, 9600);
      std::vector<uint8_t> block = Memory(0xB667, 44);
      for (uint8_t& b : block) b = static_cast<uint8_t>(b ^ (0x11 * (offset + times + 1)));
      Arm(GetParam().kind, std::string(GetParam().kind) == "busy" && times ? 3000 : times, offset);
      const uint64_t start = World().ElapsedMs();
      // Popup 58, the block write's last step when it fails, waits for a key
      // that never comes.
      const bool stoppedAtPopup = RunUntilScriptEnds([&] { (void)WriteRadioBlock(block, 44, 0xB667); });
      const BusStatus blockStatus = gBusStatusVariable;
      EXPECT_EQ(stoppedAtPopup, blockStatus != BusOk);
      if (stoppedAtPopup) {
        EXPECT_NE(GridDump().find("Radio Not Programmed"), std::string::npos);
      }
      SelectRegion(WorkRegion);
      const BusStatus checksumStatus = WriteRadioByte(0x5C, 0xB693);
      EXPECT_LT(World().ElapsedMs() - start, 2 * kNoHangMs);
      if (blockStatus == BusOk) {
        EXPECT_EQ(Memory(0xB667, 44), block);
      }
      if (checksumStatus == BusOk) {
        EXPECT_EQ(radio_->Peek(0xB693), 0x5C);
      }
      if (times == 0) {
        EXPECT_TRUE(blockStatus != BusOk || checksumStatus != BusOk) << "the fault did hit";
      }
      radio_->Faults().Clear();
      CloseScreenLink();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, SimFaultTest, ::testing::ValuesIn(kFaults), [](const auto& test) {
  std::string name;
  for (const char* c = test.param.kind; *c; ++c) {
    if (*c != '-') name += *c;
  }
  return name;
});

TEST_F(SimScenarioTest, OpeningAndClosingMoveBothSidesTogether) {
  OpenLinkRadioSpeedFirst();
  EXPECT_EQ(gBusStatusVariable, BusOk);
  EXPECT_TRUE(radio_->Stopped());
  std::vector<uint8_t> block(44);
  (void)ReadRadioBlock(block, 44, 0xB667);
  EXPECT_EQ(gBusStatusVariable, BusOk);
  EXPECT_EQ(block, Memory(0xB667, 44));
  EXPECT_EQ(radio_->Requests().back().bitRate, 9600u);
  CloseScreenLink();
  EXPECT_EQ(gBusStatusVariable, BusOk);
  uint8_t value = 0;
  (void)ReadRadioByte(value, 4);
  EXPECT_EQ(gBusStatusVariable, BusOk) << "both at 1200 again";
  EXPECT_EQ(radio_->Requests().back().bitRate, 1200u);
  EXPECT_EQ(Beeps(), 0) << "no recovery was needed";
}

TEST_F(SimScenarioTest, RadioThatLostItsSpeedIsReachedAgainOnceTheScreenCloses) {
  OpenLinkStopFirst();
  uint8_t value = 0;
  (void)ReadRadioByte(value, 4);
  ASSERT_EQ(radio_->Requests().back().bitRate, 9600u);
  radio_->PowerOn();  // as after a flat battery: 1200, nothing set
  (void)ReadRadioByte(value, 0xB60E);
  EXPECT_EQ(gBusStatusVariable, BusNoReply) << "it cannot hear 9600; a silent radio gets no recovery";
  EXPECT_EQ(Beeps(), 0);
  CloseScreenLink();
  OpenLinkStopFirst();
  (void)ReadRadioByte(value, 0xB60E);
  EXPECT_EQ(gBusStatusVariable, BusOk);
  EXPECT_EQ(value, radio_->Peek(0xB60E));
}

TEST_F(SimScenarioTest, IdentityBlockReadsAsTheRadioHoldsIt) {
  UseLowSpeed();
  (void)SendStop();
  (void)ReadRadioBlock(gRadioLink.BusBuffer, 42, 0xB600);
  EXPECT_EQ(gBusStatusVariable, BusOk);
  EXPECT_EQ(std::vector<uint8_t>(gRadioLink.BusBuffer.begin(), gRadioLink.BusBuffer.begin() + 42),
            Memory(0xB600, 42));
  EXPECT_EQ(gRadioLink.BusBuffer[11], 0x02);
  EXPECT_EQ(gRadioLink.BusBuffer[12], 0x05);
}

}  // namespace
