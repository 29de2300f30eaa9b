#include "radiolink/bus_transaction.h"
#include "files/texts.h"

#include <algorithm>
#include <array>

#include "radiolink/bus_packet.h"
#include "radiolink/link_cancel.h"
#include "radiolink/link_reporter.h"
#include "radiolink/radio_guard.h"
#include "radiolink/radio_link_state.h"
#include "radiolink/radio_memory_map.h"
#include "radiolink/serial_driver.h"

namespace {

// A read's memory bytes, reply data bytes 1 .. count - 1, sit at buffer[7 ..];
// the callers want them from 0. Nothing else of a reply is moved, and a read
// that failed leaves zeros in buffer[0 .. count - 1], never bytes an earlier
// exchange left there.
void TakeReadData(std::span<uint8_t> buffer, uint16_t count, uint16_t opcode, BusStatus status) {
  if ((opcode & 0xFF) != kReadOpcode) return;
  const size_t memoryBytes = count > 0 ? count - 1u : 0;
  for (size_t i = 0; i < count && i < buffer.size(); ++i) {
    buffer[i] = status == BusOk && i < memoryBytes && i + 7 < buffer.size() ? buffer[i + 7] : 0;
  }
}

// The radio on the line answers with a serial number it may have; true
// without a read while none is known.
bool SameRadioAnswers() {
  if (!gRadioLink.SerialKnown) return true;
  std::array<uint8_t, 32> read{};
  constexpr uint16_t kSerialRead = kRadioSerialNumberSize + 1;
  BusStatus status = BusOk;
  ExchangePacket(status, read, kRadioIdentityBlock, kSerialRead, kReadOpcode, kLeadByte, 0);
  TakeReadData(read, kSerialRead, kReadOpcode, status);
  return status == BusOk && SerialMayBeThisRadios(std::span(read).first(kRadioSerialNumberSize));
}

void RecoverBus(BusStatus& status, std::span<uint8_t> buffer, uint16_t address, uint16_t count, uint16_t opcode,
                uint16_t d, std::span<const uint8_t> savedData) {
  LinkReport().BusRecoveryBegun();
  SetBusSpeed(1200, kLineControl7E1);
  const RadioLinkState& link = gRadioLink;
  // Replays what the radio has been told; these statuses are not looked at.
  if (link.HighSpeedActive && buffer.size() >= 2) {
    status = BusOk;
    buffer[0] = 0x00;
    buffer[1] = 0x04;
    ExchangePacket(status, buffer, 0, 0x33, kSpeedOpcode, kLeadByte, 2);
    // A radio that refused the change, heard at 1200, stays there: the
    // computer stays with it, or every command after would be lost.
    if (status == BusNak) {
      gRadioLink.HighSpeedActive = false;
    } else {
      SetBusSpeed(9600, kLineControl7E1);
    }
  }
  if (link.StopSent) {
    status = BusOk;
    ExchangePacket(status, buffer, 0, 0, kStopOpcode, kLeadByte, 0);
  }
  if (link.TuneActive) {
    status = BusOk;
    ExchangePacket(status, buffer, 0, 0, kTuneOpcode, kLeadByte, 0);
  }
  if (link.RxTestActive && buffer.size() >= 2) {
    status = BusOk;
    buffer[0] = 0x00;
    buffer[1] = 0x80;
    ExchangePacket(status, buffer, 0, 2, kRxTestOpcode, kLeadByte, 2);
  }
  // A write or a keying goes again only to the radio it was meant for: the
  // failure may have been another radio put on the line.
  if (ChangesTheRadio(opcode, savedData) && !SameRadioAnswers()) {
    status = BusNotIdentified;
    LinkReport().BusRecoveryEnded();
    return;
  }
  std::copy(savedData.begin(), savedData.end(), buffer.begin());
  ExchangePacket(status, buffer, address, count, opcode, kLeadByte, d);
  TakeReadData(buffer, count, opcode, status);
  LinkReport().BusRecoveryEnded();
}

}  // namespace

void BusTransaction(BusStatus& status, std::span<uint8_t> buffer, uint16_t address, uint16_t count, uint16_t opcode,
                    uint16_t d) {
  LinkReport().ExchangeStarted();
  if (buffer.empty()) return;
  buffer[0] = 0;
  const uint16_t sent = static_cast<uint16_t>(std::min<size_t>({d, 255, buffer.size()}));
  std::array<uint8_t, 256> saved{};
  // The data bytes and the byte after them, as the recovery puts them back.
  const size_t savedCount = sent > 0 ? std::min<size_t>(sent + 1u, buffer.size()) : 0;
  std::copy_n(buffer.begin(), savedCount, saved.begin());
  if (gRadioLink.BusTrace) LinkReport().ExchangeTraced(opcode, gRadioLink);
  // What the guardian would have to undo, should the program die in the
  // exchange, and what it is after it.
  RadioLinkState& link = gRadioLink;
  link.ResetOwed = link.ResetOwed || link.HighSpeedActive || link.StopSent || link.TuneActive || link.RxTestActive;
  link.ExchangeUnderWay = true;
  KeepRadioGuardState();
  ExchangePacket(status, buffer, address, count, opcode, kLeadByte, sent);
  TakeReadData(buffer, count, opcode, status);
  if (status != BusOk && status != BusNoReply && status != BusCancelled && status != BusNotIdentified &&
      !gRadioLink.RadioAbsent) {
    // An end asked for leaves a read that failed as it is: no recovery.
    if (EndCancelsExchange()) {
      status = BusCancelled;
    } else {
      // The recovery of what always goes out is part of it: an end does not cut it short.
      const EndKeepsLinkWork keep(!MayBeLeftUnmade(opcode));
      RecoverBus(status, buffer, address, count, opcode, sent, std::span<const uint8_t>(saved.data(), savedCount));
    }
  }
  link.ExchangeUnderWay = false;
  KeepRadioGuardState();
}

std::string_view BusErrorText(uint16_t code) {
  return code < std::size(kBuserrorLines) ? Say(kBuserrorLines[code][0]) : "";
}

bool TellRadioPortProblem() {
  std::string device, cause;
  if (!RadioPortProblem(device, cause)) return false;
  LinkReport().PortProblem(device, cause);
  return true;
}

void ReportBusError(uint16_t code) {
  const auto status = static_cast<BusStatus>(code);
  // A device that cannot be used at all is the cause to tell, not the bus.
  if (status != BusOk && status != BusCancelled && status != BusNotIdentified && TellRadioPortProblem()) return;
  LinkReport().ExchangeEnded(status);
}
