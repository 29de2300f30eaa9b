// Esc typed while the link works: a wait for a busy bus ends at once, other
// link work at the next exchange, but a block write and its checksum always
// go through whole, and so does the reset on the way out.
#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "headless_test.h"
#include "radiolink/bus_packet.h"
#include "radiolink/radio_commands.h"
#include "radiolink/radio_link_state.h"
#include "radiolink/radio_memory_map.h"
#include "radiolink/serial_driver.h"
#include "screen/keyboard.h"
#include "sim/sim_radio.h"
#include "sim/sim_serial_ports.h"
#include "ui/status_prompt.h"

namespace {

class LinkCancelTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    radio_ = std::make_shared<SimRadio>(RadioModel::Vx27);
    auto ports = std::make_unique<SimSerialPorts>(radio_);
    World().SetSerial(std::move(ports));
    OpenRadioPort(1200, kLineControl8N1);
    UseLowSpeed();
    (void)SendStop();
    ASSERT_EQ(gBusStatusVariable, BusOk);
    FlushKeyboard();
  }

  // Another talker from the next request on, for ms.
  void BusyFromNow(int ms) { radio_->Faults().Add(Fault{FaultKind::Busy, radio_->RequestsStarted() + 1, ms, -1}); }
  // Esc typed afterMs from now.
  void EscAfter(int ms) {
    Pause(ms);
    Keys("Esc");
  }

  std::shared_ptr<SimRadio> radio_;
};

TEST_F(LinkCancelTest, EscEndsTheWaitForABusyBusAndTheReadWithIt) {
  BusyFromNow(8000);
  EscAfter(1000);
  std::array<uint8_t, 42> block{};
  const uint64_t start = World().ElapsedMs();
  (void)ReadRadioBlock(block, 42, 0xB600);
  const uint64_t took = World().ElapsedMs() - start;
  // Nothing of the request was on the line yet: the wait ends within a tenth
  // of a second of the key, and the recovery, the repeat and the two other
  // chunks are never started.
  EXPECT_GE(took, 1000u);
  EXPECT_LT(took, 1100u);
  EXPECT_EQ(gBusStatusVariable, BusCancelled);
  EXPECT_EQ(radio_->Requests().size(), 1u) << "only the stop of the set-up was heard";
  EXPECT_EQ(ScreenText(4, 42, 29), "Radio Access Cancelled (Esc).");
  // Once the program has waited for a key again, the link works as before.
  World().SleepMs(8000);
  FlushKeyboard();
  (void)ReadRadioBlock(block, 42, 0xB600);
  EXPECT_EQ(gBusStatusVariable, BusOk);
}

TEST_F(LinkCancelTest, EscTypedDuringAnExchangeEndsTheLinkWorkAtTheNextOne) {
  radio_->Faults().Add(Fault{FaultKind::NoReply, radio_->RequestsStarted() + 1, 0, -1});
  EscAfter(500);
  std::array<uint8_t, 42> block{};
  (void)ReadRadioBlock(block, 42, 0xB600);
  EXPECT_EQ(gBusStatusVariable, BusCancelled);
  EXPECT_EQ(radio_->RequestsStarted(), 1 + 5) << "the set-up's stop, then the five attempts under way";
}

TEST_F(LinkCancelTest, EscDoesNotStopABlockWriteNorItsChecksum) {
  BusyFromNow(3000);
  EscAfter(500);
  const std::array<uint8_t, 44> block = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
                                         23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42,
                                         43, 44};
  const int before = radio_->RequestsStarted();
  const uint64_t start = World().ElapsedMs();
  (void)WriteRadioBlock(block, 44, 0xB667);
  (void)WriteRadioByte(0x5A, 0xB693);
  EXPECT_EQ(gBusStatusVariable, BusOk);
  EXPECT_GE(World().ElapsedMs() - start, 3000u) << "the write waited the busy bus out";
  EXPECT_EQ(radio_->RequestsStarted() - before, 4) << "three chunks and the checksum";
  for (size_t i = 0; i < block.size(); ++i) EXPECT_EQ(radio_->Peek(static_cast<uint16_t>(0xB667 + i)), block[i]);
  EXPECT_EQ(radio_->Peek(0xB693), 0x5A);
  // The Esc is still in force for what may be left undone.
  uint8_t value = 0;
  (void)ReadRadioByte(value, 0xB600);
  EXPECT_EQ(gBusStatusVariable, BusCancelled);
  EXPECT_EQ(radio_->RequestsStarted() - before, 4);
}

// An end asked for cuts a read short at its next attempt, but never the
// recovery of a write: the stop replayed, the serial number read to make
// sure it is the same radio, and the write repeated.
TEST_F(LinkCancelTest, AnEndStopsAReadAtOnceButNotTheRecoveryOfAWrite) {
  const std::array<uint8_t, 10> serial = [this] {
    std::array<uint8_t, 10> s{};
    for (size_t i = 0; i < s.size(); ++i) s[i] = radio_->Peek(static_cast<uint16_t>(0xB600 + i));
    return s;
  }();
  NoteKnownSerial(serial);
  World().RequestEnd(SIGTERM);
  uint8_t value = 0;
  int before = radio_->RequestsStarted();
  (void)ReadRadioByte(value, 0xB600);
  EXPECT_EQ(gBusStatusVariable, BusCancelled);
  EXPECT_EQ(radio_->RequestsStarted(), before) << "a read went out after the end";

  // Every attempt of the write garbled: the recovery follows it.
  radio_->Faults().Add(Fault{FaultKind::CorruptReply, radio_->RequestsStarted() + 1, kExchangeAttempts, -1});
  before = radio_->RequestsStarted();
  (void)WriteRadioByte(0x5A, 0xB693);
  EXPECT_EQ(gBusStatusVariable, BusOk);
  EXPECT_EQ(radio_->Peek(0xB693), 0x5A);
  std::vector<char> opcodes;
  for (size_t i = static_cast<size_t>(before); i < radio_->Requests().size(); ++i) {
    opcodes.push_back(static_cast<char>(radio_->Requests()[i].opcode));
  }
  EXPECT_EQ(std::string(opcodes.begin(), opcodes.end()), "YYYYY!yY") << "five garbled attempts, then the recovery";
}

TEST_F(LinkCancelTest, EscNeverCutsTheResetOnTheWayOut) {
  EscAfter(0);
  const int before = radio_->RequestsStarted();
  CloseScreenLink();
  EXPECT_EQ(radio_->RequestsStarted() - before, 1);
  EXPECT_EQ(gBusStatusVariable, BusOk);
  ASSERT_FALSE(radio_->Requests().empty());
  EXPECT_EQ(radio_->Requests().back().opcode, kResetOpcode);
}

}  // namespace
