// One request packet to the radio and its reply: the frame on the line (a lead
// byte, then every byte as two characters "0".."?"), the checksum, the reply
// check, and five attempts per exchange.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "radiolink/bus_status.h"

constexpr uint8_t kLeadByte = 0x04;
// Header byte 1 of a negative acknowledge.
constexpr uint8_t kNakCode = 0x25;
constexpr int kExchangeAttempts = 5;
// Header, at most 255 data bytes, checksum.
constexpr size_t kMaxPacketBytes = 261;

// Seen by a watcher of the line (the link tool's trace): each request frame
// after it was sent and each reply after it was received, with that step's
// status and the attempt number (1..5).
enum class PacketDirection { Request, Reply };
using PacketObserver = void (*)(PacketDirection direction, std::span<const uint8_t> chars, BusStatus status,
                                int attempt);

struct PacketLayerState {
  PacketObserver Observer = nullptr;
};
extern PacketLayerState gPacketLayer;
void ResetPacketLayerState();
// Installs the watcher of the line (nullptr: none).
void WatchPackets(PacketObserver observer);

// The two characters of one byte, high half first.
inline uint8_t EncodeHighHalf(uint8_t b) { return static_cast<uint8_t>(0x30 + (b >> 4)); }
inline uint8_t EncodeLowHalf(uint8_t b) { return static_cast<uint8_t>(0x30 + (b & 0x0F)); }
// Two characters back to a byte, modulo 256 and without validation.
inline uint8_t DecodePair(uint8_t c1, uint8_t c2) { return static_cast<uint8_t>((c1 - 0x30) * 16 + (c2 - 0x30)); }

// Writes the request frame into chars: lead, the five header bytes (opcode
// word, count's low byte, address high and low), the data bytes and the
// checksum, each byte as two characters. Returns the number of characters,
// 2 x (data.size() + 6) + 1; data holds at most 255 bytes and chars at least
// that many characters.
size_t EncodePacket(std::span<uint8_t> chars, std::span<const uint8_t> data, uint16_t address, uint16_t count,
                    uint16_t opcode, uint8_t lead);

// Checks a complete reply frame (lead byte first). BusBadChecksum when a
// character is not one of "0".."?" or the checksum rule fails, BusNak for a negative acknowledge (buffer untouched in
// both cases); BusOk with buffer[1..5] := the header bytes and buffer[6 ..] :=
// the data bytes, as far as buffer reaches.
BusStatus DecodeReply(std::span<const uint8_t> chars, std::span<uint8_t> buffer);

// What a good reply to a request carries in its header: the request's opcode
// word and address, and exactly as many data bytes as a read's count asks for
// (a status byte, then the memory bytes). Nothing of the reply to any other
// command is used, and radios differ in what they put there: it may carry no
// data, as many bytes as the count byte, or as many as were sent.
struct ExpectedReply {
  uint16_t opcode = 0;
  uint16_t address = 0;
  bool read = false;
  uint8_t count = 0;
  uint8_t sent = 0;
  bool Allows(uint8_t dataCount) const {
    return read ? dataCount == count : dataCount == 0 || dataCount == count || dataCount == sent;
  }
};
ExpectedReply ExpectedReplyTo(uint16_t opcode, uint16_t count, uint16_t address, uint16_t d);

// DecodeReply for the reply to one request: a reply that passes its checksum
// but does not answer that request (another opcode, address or data count: a
// short reply, or one meant for an earlier request) is a corrupt reply,
// BusBadChecksum, and leaves buffer untouched.
BusStatus DecodeReply(std::span<const uint8_t> chars, std::span<uint8_t> buffer, const ExpectedReply& expected);

// True when the line has carried no exchange for a second or more (and has
// carried one before): time enough to put another radio in the radio's place.
bool LineIdleNow();

// A memory write ("Y", "X") or keying on (data byte 1 = 0x01): what a radio
// not known to be the one identified may not get.
bool ChangesTheRadio(uint16_t opcode, std::span<const uint8_t> data);

// One complete exchange: sends buffer[0 .. d-1] with the header built from
// address, count and opcode, and on success unpacks the reply into buffer as
// DecodeReply does (byte 0 is never touched); a reply that does not answer
// the request fails the attempt as a bad checksum does. Up to five attempts; a busy bus
// ends it after the first. status gets the last attempt's result; on failure
// buffer keeps its contents. d is cut to 255 and to the buffer's size.
// BusCancelled, with nothing sent, when Esc was typed (link_cancel.h);
// BusNotIdentified, with nothing sent, for a memory write or a key-on while
// the radio port's device was opened again since the radio was identified
// (RadioLinkState::DeviceReopened).
void ExchangePacket(BusStatus& status, std::span<uint8_t> buffer, uint16_t address, uint16_t count, uint16_t opcode,
                    uint8_t lead, uint16_t d);
