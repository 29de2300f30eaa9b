// A serial adapter that holds the echo back too long for 9600 bits per second
// (a USB adapter's latency timer): asked for 9600, the link stays at 1200,
// says so once, and takes no longer than a session asked for 1200 plus one
// exchange. On the virtual clock, as vxlink runs the link.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "headless_test.h"
#include "radiolink/radio_commands.h"
#include "radiolink/radio_link_state.h"
#include "radiolink/radio_memory_map.h"
#include "radiolink/serial_driver.h"
#include "sim/sim_radio.h"
#include "sim/sim_serial_ports.h"

namespace {

constexpr int64_t kAdapterLatencyNs = 16000000;  // the common default of 16 ms

class SlowAdapterTest : public HeadlessTest {
 protected:
  // vxlink's session: stop at 1200, at 9600 if asked and the adapter keeps
  // up, then the identity block read. The virtual milliseconds it took.
  uint64_t Session(uint16_t speed, uint64_t* stopMs = nullptr) {
    ResetProgramState();
    auto ports = std::make_unique<SimSerialPorts>(std::make_shared<SimRadio>(RadioModel::Vx27));
    ports->SetAdapterLatencyNs(kAdapterLatencyNs);
    World().SetSerial(std::move(ports));
    const uint64_t start = World().ElapsedMs();
    OpenRadioPort(1200, kLineControl8N1);
    UseLowSpeed();
    (void)SendStop();
    EXPECT_EQ(gBusStatusVariable, BusOk);
    if (stopMs != nullptr) *stopMs = World().ElapsedMs() - start;
    if (speed == 9600) {
      (void)RadioHighSpeed();
      UseHighSpeed();
    }
    std::array<uint8_t, kRadioIdentityBlockSize + 1> identity{};
    (void)ReadRadioBlock(identity, static_cast<int16_t>(identity.size()), kRadioIdentityBlock);
    EXPECT_EQ(gBusStatusVariable, BusOk);
    return World().ElapsedMs() - start;
  }
};

TEST_F(SlowAdapterTest, NineSixHundredFallsBackAtOnceAndCostsNoMoreThanOneExchange) {
  uint64_t oneExchangeMs = 0;
  const uint64_t at1200 = Session(1200, &oneExchangeMs);
  const uint64_t at9600 = Session(9600);
  EXPECT_FALSE(gRadioLink.HighSpeedActive);
  EXPECT_EQ(gSerialDriver.Timing.BusSpeed, 1200);
  EXPECT_TRUE(gRadioLink.SlowAdapterReported);
  EXPECT_LE(at9600, at1200 + oneExchangeMs) << "1200: " << at1200 << " ms, 9600 asked: " << at9600 << " ms";
}

}  // namespace
