#include "radiolink/bus_packet.h"

#include <algorithm>
#include <array>

#include "platform/platform.h"
#include "platform/serial_ports.h"
#include "radiolink/link_cancel.h"
#include "radiolink/radio_link_state.h"
#include "radiolink/radio_memory_map.h"
#include "radiolink/serial_driver.h"

PacketLayerState gPacketLayer;

void ResetPacketLayerState() { gPacketLayer = PacketLayerState{}; }

void WatchPackets(PacketObserver observer) { gPacketLayer.Observer = observer; }

size_t EncodePacket(std::span<uint8_t> chars, std::span<const uint8_t> data, uint16_t address, uint16_t count,
                    uint16_t opcode, uint8_t lead) {
  std::array<uint8_t, kMaxPacketBytes> raw{};
  size_t n = 0;
  raw[n++] = static_cast<uint8_t>(opcode >> 8);
  raw[n++] = static_cast<uint8_t>(opcode & 0xFF);
  raw[n++] = static_cast<uint8_t>(count & 0xFF);
  raw[n++] = static_cast<uint8_t>(address >> 8);
  raw[n++] = static_cast<uint8_t>(address & 0xFF);
  for (const uint8_t b : data.first(std::min<size_t>(data.size(), 255))) raw[n++] = b;
  uint8_t sum = 0;
  for (size_t i = 0; i < n; ++i) sum = static_cast<uint8_t>(sum + raw[i]);
  raw[n++] = static_cast<uint8_t>(-sum);

  size_t length = 0;
  chars[length++] = lead;
  for (size_t i = 0; i < n; ++i) {
    chars[length++] = EncodeHighHalf(raw[i]);
    chars[length++] = EncodeLowHalf(raw[i]);
  }
  return length;
}

namespace {

struct DecodedReply {
  std::array<uint8_t, kMaxPacketBytes> bytes{};
  size_t decoded = 0;  // header and data bytes, without the checksum
};

BusStatus DecodeFrame(std::span<const uint8_t> chars, DecodedReply& reply) {
  // The frame's length, not its count byte, says how many bytes there are:
  // the receiver already read exactly that many characters.
  const size_t pairs = chars.size() < 1 ? 0 : (chars.size() - 1) / 2;
  if (pairs < 6 || pairs > kMaxPacketBytes || chars.size() != 1 + 2 * pairs) return BusBadChecksum;
  // Every character is one of the sixteen a half byte is sent as: another
  // is a character damaged on the line, which the arithmetic of DecodePair
  // would take for some byte all the same.
  for (size_t i = 1; i < 1 + 2 * pairs; ++i) {
    if ((chars[i] & 0xF0) != 0x30) return BusBadChecksum;
  }
  uint8_t sum = 0;
  for (size_t i = 0; i < pairs; ++i) {
    reply.bytes[i] = DecodePair(chars[1 + 2 * i], chars[2 + 2 * i]);
    if (i + 1 < pairs) sum = static_cast<uint8_t>(sum + reply.bytes[i]);
  }
  if (static_cast<uint8_t>(-sum) != reply.bytes[pairs - 1]) return BusBadChecksum;
  if (reply.bytes[1] == kNakCode) return BusNak;
  reply.decoded = pairs - 1;
  return BusOk;
}

// Header bytes 0..4 to buffer[1..5], data bytes after them.
void Unpack(const DecodedReply& reply, std::span<uint8_t> buffer) {
  for (size_t i = 0; i < reply.decoded && i + 1 < buffer.size(); ++i) buffer[i + 1] = reply.bytes[i];
}

}  // namespace

BusStatus DecodeReply(std::span<const uint8_t> chars, std::span<uint8_t> buffer) {
  DecodedReply reply;
  const BusStatus status = DecodeFrame(chars, reply);
  if (status == BusOk) Unpack(reply, buffer);
  return status;
}

ExpectedReply ExpectedReplyTo(uint16_t opcode, uint16_t count, uint16_t address, uint16_t d) {
  return ExpectedReply{opcode, address, (opcode & 0xFF) == kReadOpcode, static_cast<uint8_t>(count & 0xFF),
                       static_cast<uint8_t>(d & 0xFF)};
}

BusStatus DecodeReply(std::span<const uint8_t> chars, std::span<uint8_t> buffer, const ExpectedReply& expected) {
  DecodedReply reply;
  const BusStatus status = DecodeFrame(chars, reply);
  if (status != BusOk) return status;
  const uint8_t* h = reply.bytes.data();
  // The data count is checked against the frame too: the count byte alone
  // could claim bytes the frame does not hold.
  const bool answers = h[0] == (expected.opcode >> 8) && h[1] == (expected.opcode & 0xFF) &&
                       expected.Allows(h[2]) && reply.decoded == 5u + h[2] &&
                       h[3] == (expected.address >> 8) && h[4] == (expected.address & 0xFF);
  if (!answers) return BusBadChecksum;
  Unpack(reply, buffer);
  return BusOk;
}

namespace {

// Notes a device of the radio's port opened again since the last exchange
// (a first opening is none); true while the radio on it is not identified.
bool DeviceOpenedAgain() {
  const int com = gSerialDriver.RadioUartBase == kCom2UartBase ? 2 : 1;
  const uint32_t openings = ThePlatform().Serial().DeviceOpenings(com);
  RadioLinkState& l = gRadioLink;
  if (openings != l.DeviceOpenings) {
    if (l.DeviceOpenings != 0) l.DeviceReopened = true;
    l.DeviceOpenings = openings;
  }
  return l.DeviceReopened;
}

void NoteIdleSpell() {
  if (LineIdleNow()) ++gRadioLink.IdleSpells;
}

}  // namespace

bool LineIdleNow() {
  // A second: no radio is taken off the line and another put on in less.
  constexpr int64_t kIdleSpellNs = 1000000000;
  const int64_t last = gRadioLink.LastExchangeEndNs;
  return last != 0 && ThePlatform().Serial().LineNowNs() - last >= kIdleSpellNs;
}

bool ChangesTheRadio(uint16_t opcode, std::span<const uint8_t> data) {
  const auto op = static_cast<uint8_t>(opcode & 0xFF);
  return op == kWriteOpcode || op == kWriteXOpcode || (op == kKeyOpcode && data.size() >= 2 && data[1] == 0x01);
}

void ExchangePacket(BusStatus& status, std::span<uint8_t> buffer, uint16_t address, uint16_t count, uint16_t opcode,
                    uint8_t lead, uint16_t d) {
  const size_t dataCount = std::min<size_t>({d, 255, buffer.size()});
  const bool keysOn = ChangesTheRadio(opcode, buffer.first(dataCount)) && (opcode & 0xFF) == kKeyOpcode;
  if (LinkCancelRequested(opcode, keysOn)) {
    status = BusCancelled;
    return;
  }
  std::array<uint8_t, kFrameBufferSize> request{};
  std::array<uint8_t, kFrameBufferSize> reply{};
  const size_t requestLength = EncodePacket(request, buffer.first(dataCount), address, count, opcode, lead);
  const std::span<const uint8_t> frame(request.data(), requestLength);
  const ExpectedReply expected = ExpectedReplyTo(opcode, count, address, static_cast<uint16_t>(dataCount));

  HookBusTimer();
  NoteIdleSpell();
  // A device is opened again only as an exchange begins: checked here, the
  // exchange's first character has not gone out.
  if (DeviceOpenedAgain() && ChangesTheRadio(opcode, buffer.first(dataCount))) {
    status = BusNotIdentified;
    ++gRadioLink.FailedExchanges;
    UnhookBusTimer();
    return;
  }
  BusStatus result = BusOk;
  const int attempts = gRadioLink.RadioAbsent ? 1 : ExchangeAttemptsAllowed(kExchangeAttempts);
  for (int attempt = 1; attempt <= attempts; ++attempt) {
    // An end asked for meanwhile: what may be left unmade is not tried again.
    if (attempt > 1 && EndCancelsExchange()) {
      result = BusCancelled;
      break;
    }
    NoteAttemptBegun();
    result = SendFrame(frame);
    if (gPacketLayer.Observer != nullptr) gPacketLayer.Observer(PacketDirection::Request, frame, result, attempt);
    if (result == BusBusy || result == BusCancelled) break;
    if (result != BusOk) continue;
    size_t received = 0;
    result = ReceiveReply(reply, received);
    if (result == BusOk) result = DecodeReply(std::span<const uint8_t>(reply.data(), received), buffer, expected);
    if (gPacketLayer.Observer != nullptr) {
      gPacketLayer.Observer(PacketDirection::Reply, std::span<const uint8_t>(reply.data(), received), result, attempt);
    }
    if (result == BusOk) break;
  }
  status = result;
  if (result != BusCancelled) NoteExchangeAnswered(result == BusOk || result == BusNak);
  if (result != BusOk) ++gRadioLink.FailedExchanges;
  if (result == BusOk) {
    gRadioLink.RadioAbsent = false;
    ++gRadioLink.AnsweredExchanges;
  }
  // A first opening inside the exchange is counted now, not taken for a second one later.
  DeviceOpenedAgain();
  gRadioLink.LastExchangeEndNs = ThePlatform().Serial().LineNowNs();
  UnhookBusTimer();
}
