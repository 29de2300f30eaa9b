#include "radiolink/bus_transaction.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "radiolink/bus_packet.h"
#include "radiolink/radio_link_state.h"
#include "radiolink/radio_memory_map.h"
#include "radiolink/serial_driver.h"
#include "screen/keyboard.h"
#include "screen/text_screen.h"
#include "ui/status_prompt.h"

namespace {

void ShowBusTraceLine(uint16_t opcode) {
  const RadioLinkState& link = gRadioLink;
  SelectRegion(ModelLineRegion);
  MoveCursor(1, 1);
  WriteText(link.HighSpeedActive ? "Baud=7600 " : "Baud=952  ");
  WriteText(link.StopSent ? " Stop=Y " : " Stop=N ");
  WriteText(link.TuneActive ? " Tune=Y " : " Tune=N ");
  WriteText(link.RxTestActive ? " RxT0=Y " : " RxT0=N ");
  WriteText("Op=");
  char number[16];
  std::snprintf(number, sizeof number, "%10u", static_cast<unsigned>(opcode));
  WriteText(number);
  WriteText("  ");
  SelectRegion(WorkRegion);
}

// Reply data bytes 1 .. count sit at buffer[7 ..]; the callers want them from 0.
void MoveReplyData(std::span<uint8_t> buffer, uint16_t count) {
  for (size_t i = 1; i <= count && i + 6 < buffer.size(); ++i) buffer[i - 1] = buffer[i + 6];
}

void RecoverBus(BusStatus& status, std::span<uint8_t> buffer, uint16_t address, uint16_t count, uint16_t opcode,
                uint16_t d, std::span<const uint8_t> savedData) {
  gMessageLines.PromptLine1 = "Attempting Serial Bus Recovery.";
  gMessageLines.PromptLine2 = "";
  ShowPrompt(-1);
  Beep();
  SetBusSpeed(1200, kLineControl7E1);
  const RadioLinkState& link = gRadioLink;
  // Replays what the radio has been told; these statuses are not looked at.
  if (link.HighSpeedActive && buffer.size() >= 2) {
    status = BusOk;
    buffer[0] = 0x00;
    buffer[1] = 0x04;
    ExchangePacket(status, buffer, 0, 0x33, kSpeedOpcode, kLeadByte, 2);
    SetBusSpeed(9600, kLineControl7E1);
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
  std::copy(savedData.begin(), savedData.end(), buffer.begin());
  ExchangePacket(status, buffer, address, count, opcode, kLeadByte, d);
  MoveReplyData(buffer, count);
  ShowPrompt(0);
}

}  // namespace

void BusTransaction(BusStatus& status, std::span<uint8_t> buffer, uint16_t address, uint16_t count, uint16_t opcode,
                    uint16_t d) {
  ShowStatus(true, false, 1);
  if (buffer.empty()) return;
  buffer[0] = 0;
  const uint16_t sent = static_cast<uint16_t>(std::min<size_t>({d, 255, buffer.size()}));
  std::array<uint8_t, 256> saved{};
  // The data bytes and the byte after them, as the recovery puts them back.
  const size_t savedCount = sent > 0 ? std::min<size_t>(sent + 1u, buffer.size()) : 0;
  std::copy_n(buffer.begin(), savedCount, saved.begin());
  if (gRadioLink.BusTrace) ShowBusTraceLine(opcode);
  ExchangePacket(status, buffer, address, count, opcode, kLeadByte, sent);
  MoveReplyData(buffer, count);
  if (status == BusOk || status == BusNoReply || gRadioLink.RadioAbsent) return;
  RecoverBus(status, buffer, address, count, opcode, sent, std::span<const uint8_t>(saved.data(), savedCount));
}

const char* BusErrorText(uint16_t code) {
  static constexpr const char* kTexts[] = {
      "",
      " $1 - Parity Error",
      " $2 - No Acknowledge",
      " $3 - Inter-Packet Delay Violation",
      " $4 - Invalid Checksum",
      " $5 - Power Failure",
      " $6 - Multiple Collisions",
      " $7 - Invalid Opcode",
      " $8 - Negative Acknowledge",
      " $9 - No-Program Acknowledge",
  };
  return code < std::size(kTexts) ? kTexts[code] : "";
}

void ReportBusError(uint16_t code) {
  if (code == BusOk) {
    ShowStatus(false, false, 0);
    return;
  }
  gMessageLines.StatusLine1 = "Serial Bus Error:";
  gMessageLines.StatusLine2 = BusErrorText(code);
  ShowStatus(true, false, -1);
}
