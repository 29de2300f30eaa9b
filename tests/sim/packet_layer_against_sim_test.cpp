// The program's own packet layer against the simulated radio: the replies
// the simulation makes are the ones the packet layer decodes, and each fault
// ends in the status the packet layer gives for it.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "headless_test.h"
#include "radiolink/bus_packet.h"
#include "radiolink/serial_driver.h"
#include "sim/sim_serial_ports.h"

namespace {

// The radio is shared between the test and the serial port the packet layer talks through, so a
// test can look into its memory and request count directly while the exchanges go over the
// simulated line.
class PacketLayerAgainstSim : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    // The simulated port has to be in place before OpenRadioPort, which opens the port the program
    // then uses.
    World().SetSerial(std::make_unique<SimSerialPorts>(radio));
    OpenRadioPort(1200, kLineControl7E1);
  }

  BusStatus Exchange(uint8_t opcode, uint16_t address, uint16_t count, std::initializer_list<uint8_t> data = {}) {
    // The buffer serves both ways: request data goes in at its front, and a successful reply
    // replaces it. The copy is not bounded, so data must fit the 300 bytes.
    std::copy(data.begin(), data.end(), buffer.begin());
    BusStatus status = BusOk;
    ExchangePacket(status, buffer, address, count, opcode, kLeadByte, static_cast<uint16_t>(data.size()));
    return status;
  }

  std::shared_ptr<SimRadio> radio = std::make_shared<SimRadio>(RadioModel::Vx27);
  std::array<uint8_t, 300> buffer{};
};

TEST_F(PacketLayerAgainstSim, CommandsAndReadsDecodeAtBothSpeeds) {
  EXPECT_EQ(Exchange(0x21, 0, 0), BusOk);
  EXPECT_TRUE(radio->Stopped());
  // The radio answers the speed request at the old speed, so the PC changes over only after this
  // exchange has succeeded.
  ASSERT_EQ(Exchange(0x2E, 0, 2, {0x00, 0x30}), BusOk);
  SetBusSpeed(9600, kLineControl7E1);
  ASSERT_EQ(Exchange(0x79, 0xB600, 17), BusOk);
  EXPECT_EQ(buffer[3], 17) << "reply count byte";
  // Reply data byte 0 is the status byte; the memory follows it.
  EXPECT_EQ(std::string(buffer.begin() + 7, buffer.begin() + 17), FactorySerial(RadioModel::Vx27));
  ASSERT_EQ(Exchange(0x59, 0xB648, 2, {0x00, 0x1C}), BusOk);
  // Peek reads the radio's memory without the bus, so it shows that the write took effect and was
  // not just acknowledged.
  EXPECT_EQ(radio->Peek(0xB648), 0x1C);
  EXPECT_EQ(Exchange(0x23, 0, 0), BusOk);
  // The reset is still answered at 9600. Only after that does the PC go back to 1200, where the
  // radio now listens.
  SetBusSpeed(1200, kLineControl7E1);
  EXPECT_EQ(Exchange(0x21, 0, 0), BusOk) << "the reset took the radio back to 1200";
}

TEST_F(PacketLayerAgainstSim, EachFaultEndsInItsStatus) {
  struct Case {
    const char* name;
    Fault fault;
    BusStatus status;
    int requestsMade;
  };
  // The last column counts attempts: a lasting fault uses up five before its status is given. With
  // the third fault field at 2, two attempts fail and the third succeeds, which makes 3. A busy
  // line keeps any request from being started, hence 0.
  const Case cases[] = {
      {"nak", {FaultKind::Nak, 1, 0, -1}, BusNak, 5},
      {"no reply", {FaultKind::NoReply, 1, 0, -1}, BusNoReply, 5},
      {"corrupt", {FaultKind::CorruptReply, 1, 0, -1}, BusBadChecksum, 5},
      {"reply parity", {FaultKind::ReplyParity, 1, 0, -1}, BusParityError, 5},
      {"reply framing", {FaultKind::ReplyFraming, 1, 0, -1}, BusCollision, 5},
      {"truncated", {FaultKind::TruncateReply, 1, 0, -1}, BusCharTimeout, 5},
      {"lost echo", {FaultKind::DropEcho, 1, 0, 5}, BusNoEcho, 5},
      {"changed echo", {FaultKind::CorruptEcho, 1, 0, 5}, BusCollision, 5},
      {"echo parity", {FaultKind::EchoParity, 1, 0, 5}, BusCollision, 5},
      {"busy", {FaultKind::Busy, 1, 0, -1}, BusBusy, 0},
      {"dead", {FaultKind::Dead, 1, 0, -1}, BusNoReply, 5},
      {"two bad attempts", {FaultKind::Nak, 1, 2, -1}, BusOk, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Faults and the request count belong to the radio, so each case gets a new one, and the port
    // is made again to talk to it.
    radio = std::make_shared<SimRadio>(RadioModel::Vx27);
    radio->Faults().Add(c.fault);
    World().SetSerial(std::make_unique<SimSerialPorts>(radio));
    OpenRadioPort(1200, kLineControl7E1);
    // The fill is a mark: if byte 1 still holds it after a failure, no part of a bad reply was
    // copied there.
    buffer.fill(0xAA);
    EXPECT_EQ(Exchange(0x79, 0xB60D, 2), c.status);
    EXPECT_EQ(radio->RequestsStarted(), c.requestsMade);
    if (c.status != BusOk) {
      EXPECT_EQ(buffer[1], 0xAA) << "a failed exchange leaves the buffer alone";
    }
  }
}

}  // namespace
