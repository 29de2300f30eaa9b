/*
 * Turns speed changes, stop, reset and memory access into single bus transactions, and chains them
 * into the sequences that open and close a screen's link. Payloads travel through the shared
 * buffers in gRadioLink, and outcomes through gBusStatusVariable, which the next command
 * overwrites, so a caller must test it before sending another. Radio and computer change speed
 * separately: the radio is told first, at the speed both still use, and the computer follows. The
 * flags in gRadioLink remember what the radio was told, for UseHighSpeed here and for the
 * guardian's rescue.
 */
#include "radiolink/radio_commands.h"

#include <algorithm>

#include "platform/platform.h"
#include "platform/serial_ports.h"
#include "radiolink/bus_packet.h"
#include "radiolink/bus_transaction.h"
#include "radiolink/link_reporter.h"
#include "radiolink/radio_guard.h"
#include "radiolink/radio_link_state.h"
#include "radiolink/radio_memory_map.h"
#include "radiolink/serial_driver.h"


namespace {

constexpr int kChunk = 16;

// At 9600 bits per second an echo has 255 ticks of 62 timer periods (13.2 ms)
// to come back. An adapter that holds received characters back for more than
// half of that, after the character's own 1.04 ms, would fail exchange after
// exchange.
bool AdapterKeepsUpAtHighSpeed() {
  const int32_t late = ThePlatform().Serial().ReceiveLatencyMicros();
  // A negative latency counts as an adapter that keeps up, so high speed is not refused for want
  // of a figure.
  if (late < 0) return true;
  const double echoBudgetUs = kEchoWaitTicks * 62 / 1193180.0 * 1e6;
  const double characterUs = 10 / 9600.0 * 1e6;
  // Half the budget is about 6.6 ms, which leaves some 5.6 ms for the adapter: 5 ms passes, 16 ms
  // is refused.
  return late + characterUs < echoBudgetUs / 2;
}

void SpeedCommand(uint8_t speed) {
  // Outgoing data starts at index 1, so one byte makes a count of 2. The status is not cleared
  // here; both callers do that first.
  gRadioLink.BusBuffer[1] = speed;
  BusTransaction(gBusStatusVariable, gRadioLink.BusBuffer, 0, 2, kSpeedOpcode, 2);
  ReportBusError(gBusStatusVariable);
}

void WriteByteWith(uint16_t opcode, uint8_t value, uint16_t address) {
  gBusStatusVariable = BusOk;
  gRadioLink.BusBuffer[1] = value;
  BusTransaction(gBusStatusVariable, gRadioLink.BusBuffer, address, 2, opcode, 2);
  ReportBusError(gBusStatusVariable);
}

// The sign is tested before the conversion to size_t, where -1 would become a huge number and be
// cut to room instead of 0. A length of 42 with room for 40 gives 40.
size_t BlockLength(int16_t length, size_t room) { return length <= 0 ? 0 : std::min<size_t>(length, room); }

}  // namespace

BusStatus SendStop() {
  gBusStatusVariable = BusOk;
  // Set before the exchange and kept if it fails, since the radio may have obeyed although its
  // reply was lost; the guardian's rescue counts this flag as a reason to reset.
  gRadioLink.StopSent = true;
  BusTransaction(gBusStatusVariable, gRadioLink.BusBuffer, 0, 0, kStopOpcode, 0);
  ReportBusError(gBusStatusVariable);
  return gBusStatusVariable;
}

BusStatus SendReset() {
  gBusStatusVariable = BusOk;
  // These flags are cleared whatever the outcome; after a failed reset, a ResetOwed already set is
  // what still tells that the radio needs one.
  gRadioLink.HighSpeedActive = false;
  gRadioLink.StopSent = false;
  gRadioLink.TuneActive = false;
  gRadioLink.RxTestActive = false;
  ExchangePacket(gBusStatusVariable, gRadioLink.BusBuffer, 0, 0, kResetOpcode, kLeadByte, 0);
  // Only a reset the radio answered settles what it was told; the guardian
  // learns either outcome at once.
  if (gBusStatusVariable == BusOk) gRadioLink.ResetOwed = false;
  KeepRadioGuardState();
  ReportBusError(gBusStatusVariable);
  return gBusStatusVariable;
}

void UseLowSpeed() {
  gBusStatusVariable = BusOk;
  SetBusSpeed(1200, kLineControl7E1);
  ReportBusError(gBusStatusVariable);
}

void UseHighSpeed() {
  gBusStatusVariable = BusOk;
  // Moving the computer to 9600 while the radio stayed at 1200 would fail
  // every exchange that follows.
  SetBusSpeed(gRadioLink.HighSpeedActive ? 9600 : 1200, kLineControl7E1);
  ReportBusError(gBusStatusVariable);
}

BusStatus RadioLowSpeed() {
  gBusStatusVariable = BusOk;
  gRadioLink.HighSpeedActive = false;
  SpeedCommand(kSpeedLow);
  return gBusStatusVariable;
}

BusStatus RadioHighSpeed() {
  gBusStatusVariable = BusOk;
  if (gRadioLink.HighSpeedAllowed && !AdapterKeepsUpAtHighSpeed()) {
    // Stays cleared, so later calls skip the adapter test and return BusOk without sending
    // anything.
    gRadioLink.HighSpeedAllowed = false;
    if (!gRadioLink.SlowAdapterReported) {
      gRadioLink.SlowAdapterReported = true;
      LinkReport().Notice(LinkNotice::HighSpeedRefused);
    }
  }
  if (!gRadioLink.HighSpeedAllowed) return gBusStatusVariable;
  // UseHighSpeed goes by this flag, so it has to be called after this method, not before.
  gRadioLink.HighSpeedActive = true;
  SpeedCommand(kSpeedHigh);
  return gBusStatusVariable;
}

BusStatus ReadRadioByte(uint8_t& result, uint16_t address) {
  gBusStatusVariable = BusOk;
  BusTransaction(gBusStatusVariable, gRadioLink.BusBuffer, address, 2, kReadOpcode, 0);
  ReportBusError(gBusStatusVariable);
  result = gRadioLink.BusBuffer[0];
  return gBusStatusVariable;
}

BusStatus WriteRadioByte(uint8_t value, uint16_t address) {
  WriteByteWith(kWriteOpcode, value, address);
  return gBusStatusVariable;
}

BusStatus WriteRadioByteX(uint8_t value, uint16_t address) {
  WriteByteWith(kWriteXOpcode, value, address);
  return gBusStatusVariable;
}

BusStatus ReadRadioBlock(std::span<uint8_t> destination, int16_t length, uint16_t address) {
  const size_t total = BlockLength(length, destination.size());
  BusStatus firstFailure = BusOk;
  for (size_t i = 0; i < total;) {
    // A 42-byte block is read as 16, 16 and 10 bytes.
    const size_t n = std::min<size_t>(kChunk, total - i);
    // Cleared for each chunk, so that an earlier failure is not taken for this chunk's;
    // firstFailure remembers it.
    gBusStatusVariable = BusOk;
    BusTransaction(gBusStatusVariable, gRadioLink.BlockBuffer, address, static_cast<uint16_t>(n + 1), kReadOpcode, 0);
    ReportBusError(gBusStatusVariable);
    // A failed chunk's buffer holds nothing of the radio's; keep what was there.
    if (gBusStatusVariable == BusOk) {
      std::copy_n(gRadioLink.BlockBuffer.begin(), n, destination.begin() + static_cast<long>(i));
    } else if (firstFailure == BusOk) {
      firstFailure = gBusStatusVariable;
    }
    // Advances past a failed chunk too, which keeps later bytes at their right offsets in
    // destination.
    i += n;
    address = static_cast<uint16_t>(address + n);
  }
  // A later chunk that went through must not make the read look whole.
  if (firstFailure != BusOk && gBusStatusVariable == BusOk) {
    gBusStatusVariable = firstFailure;
    ReportBusError(firstFailure);
  }
  return gBusStatusVariable;
}

size_t WriteRadioChunks(std::span<const uint8_t> source, uint16_t address) {
  size_t done = 0;
  gBusStatusVariable = BusOk;
  while (done < source.size()) {
    const size_t n = std::min<size_t>(kChunk, source.size() - done);
    std::copy_n(source.begin() + static_cast<long>(done), n, gRadioLink.BlockBuffer.begin() + 1);
    const auto count = static_cast<uint16_t>(n + 1);
    BusTransaction(gBusStatusVariable, gRadioLink.BlockBuffer, static_cast<uint16_t>(address + done), count,
                   kWriteOpcode, count);
    if (gBusStatusVariable != BusOk) break;
    // Counts only chunks that went through: if the second chunk of 42 bytes fails, the result is
    // 16.
    done += n;
  }
  return done;
}

BusStatus WriteRadioBlock(std::span<const uint8_t> source, int16_t length, uint16_t address) {
  (void)WriteRadioChunks(source.first(BlockLength(length, source.size())), address);
  if (gBusStatusVariable != BusOk) LinkReport().Ask({Question::WriteFailed});
  return gBusStatusVariable;
}

void ResetRadio() {
  // The reset must go out before the computer drops to 1200, while both sides still share a speed.
  // Both calls overwrite the status, hence the saved copy.
  const BusStatus saved = gBusStatusVariable;
  (void)SendReset();
  UseLowSpeed();
  gBusStatusVariable = saved;
}

BusStatus EndRadioSession() {
  UseLowSpeed();
  (void)SendStop();
  return SendReset();
}

void OpenLinkRadioSpeedFirst() {
  (void)RadioLowSpeed();
  UseLowSpeed();
  (void)SendStop();
  (void)RadioHighSpeed();
  // Each step starts the status afresh, so what is left on return is this call's alone and tells
  // nothing of an earlier step that failed.
  UseHighSpeed();
}

void OpenLinkStopFirst() {
  (void)SendStop();
  UseLowSpeed();
  (void)RadioLowSpeed();
  (void)RadioHighSpeed();
  UseHighSpeed();
}

void CloseScreenLink() {
  (void)SendReset();
  UseLowSpeed();
}
