// A radio bus for line-level tests, on a clock of its own that a wait moves
// straight to the next character or the deadline: both UARTs as
// registers, an echo of every character the program sends, and replies that a
// test's responder gives for each complete request. Faults are set per sent
// character (lost, altered or damaged echo) or per reply character.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/serial_ports.h"
#include "radiolink/bus_packet.h"
#include "radiolink/serial_driver.h"

struct Request {
  uint16_t opcode = 0;
  uint8_t count = 0;
  uint16_t address = 0;
  std::vector<uint8_t> data;
  std::string frame;  // the characters after the lead byte
};

struct Response {
  std::string chars;                 // the reply frame, lead byte included; empty: no reply
  std::map<size_t, uint8_t> errors;  // line status error bits by character index
  int leadDelayTicks = 4;            // from the last echo to the first reply character
  int spacingTicks = 1;              // between reply characters
};

enum class EchoFault { None, Lost, Altered, Damaged };

class ScriptedLine : public SerialPorts {
 public:
  struct Uart {
    uint8_t lineControl = 0x03, divisorLow = 0x0C, divisorHigh = 0x00, interruptEnable = 0x0F;
  };

  // Builds a reply frame from header and data bytes, with a correct checksum
  // unless a wrong one is given.
  static std::string ReplyFrame(uint8_t opcode, uint16_t address, const std::vector<uint8_t>& data,
                                int checksum = -1) {
    std::vector<uint8_t> raw = {0x00, opcode, static_cast<uint8_t>(data.size()), static_cast<uint8_t>(address >> 8),
                                static_cast<uint8_t>(address & 0xFF)};
    raw.insert(raw.end(), data.begin(), data.end());
    uint8_t sum = 0;
    for (uint8_t b : raw) sum = static_cast<uint8_t>(sum + b);
    raw.push_back(checksum < 0 ? static_cast<uint8_t>(-sum) : static_cast<uint8_t>(checksum));
    std::string s(1, static_cast<char>(kReplyLeadByte));
    for (uint8_t b : raw) {
      s += static_cast<char>(EncodeHighHalf(b));
      s += static_cast<char>(EncodeLowHalf(b));
    }
    return s;
  }

  // The data bytes a request of this opcode carries, as the radio knows them.
  static size_t DataCount(uint8_t opcode, uint8_t count) {
    switch (opcode) {
      case '.': case '1': case 'L': return 2;
      case 'X': case 'Y': return count;
      default: return 0;
    }
  }

  uint8_t In(uint16_t port) override {
    Uart& u = UartAt(port);
    const bool latch = (u.lineControl & kDivisorLatchAccess) != 0;
    switch (port & 7) {
      case kUartData:
        if (latch) return u.divisorLow;
        if (!IsRadioPort(port) || !HeadReady()) return 0;
        {
          const uint8_t c = incoming_.front().ch;
          incoming_.pop_front();
          return c;
        }
      case kUartInterruptEnable: return latch ? u.divisorHigh : u.interruptEnable;
      case kUartLineControl: return u.lineControl;
      case kUartLineStatus:
        if (!IsRadioPort(port) || !HeadReady()) return 0x60;
        return static_cast<uint8_t>(0x61 | incoming_.front().errors);
      default: return 0xFF;
    }
  }

  void Out(uint16_t port, uint8_t value) override {
    writes.emplace_back(port, value);
    Uart& u = UartAt(port);
    const bool latch = (u.lineControl & kDivisorLatchAccess) != 0;
    switch (port & 7) {
      case kUartData:
        if (latch) u.divisorLow = value;
        else if (IsRadioPort(port)) Transmit(value);
        break;
      case kUartInterruptEnable:
        if (latch) u.divisorHigh = value;
        else u.interruptEnable = value;
        break;
      case kUartLineControl: u.lineControl = value; break;
      default: break;
    }
  }

  int32_t ReceiveLatencyMicros() const override { return latencyMicros; }
  void BeginExchange() override { ++exchanges; inExchange = true; }
  void EndExchange() override { inExchange = false; }
  int64_t LineNowNs() override { return nowNs; }
  // Jumps to the next character on the line or to the deadline.
  bool WaitReceive(uint16_t base, int64_t deadlineNs) override {
    ++waits;
    if (!inExchange) ++waitsOutsideExchange;
    if (IsRadioPort(base) && HeadReady()) return true;
    if (IsRadioPort(base) && !incoming_.empty() && incoming_.front().at <= deadlineNs) {
      nowNs = std::max(nowNs, incoming_.front().at);
      return true;
    }
    nowNs = std::max(nowNs, deadlineNs);
    return false;
  }

  // The line's clock in bus ticks at the current speed (to the nearest).
  uint64_t Ticks() const { return static_cast<uint64_t>(std::llround(static_cast<double>(nowNs) / TickNs())); }
  // A character arriving on its own (another talker, noise), ticks from now.
  void Arrive(uint8_t ch, int afterTicks, uint8_t errors = 0) { Schedule(ch, nowNs + TicksNs(afterTicks), errors); }
  // The same, at a moment of the line's clock.
  void ArriveAtNs(uint8_t ch, int64_t atNs, uint8_t errors = 0) { Schedule(ch, atNs, errors); }
  static int64_t TicksNs(int64_t ticks) { return static_cast<int64_t>(std::llround(static_cast<double>(ticks) * TickNs())); }
  static double TickNs() { return gSerialDriver.Timing.TickCount * 1e9 / 1193180.0; }

  Uart com1, com2;
  uint16_t radioBase = kCom1UartBase;
  std::vector<std::pair<uint16_t, uint8_t>> writes;
  std::string sent;                     // every character the program wrote to the radio port
  std::vector<uint64_t> sentAtTick;     // the tick of each (to the nearest)
  std::vector<Request> requests;        // every complete request frame
  std::map<size_t, EchoFault> echoFaults;  // by index into sent
  std::function<Response(const Request&)> responder;
  int echoDelayTicks = 1;
  int32_t latencyMicros = -1;
  int64_t nowNs = 0;
  uint64_t waits = 0, waitsOutsideExchange = 0;
  int exchanges = 0;
  bool inExchange = false;

 private:
  struct Incoming {
    uint8_t ch;
    uint8_t errors;
    int64_t at;  // ns
  };

  Uart& UartAt(uint16_t port) { return (port & ~7u) == kCom2UartBase ? com2 : com1; }
  bool IsRadioPort(uint16_t port) const { return (port & ~7u) == radioBase; }
  bool HeadReady() const { return !incoming_.empty() && incoming_.front().at <= nowNs; }

  void Schedule(uint8_t ch, int64_t at, uint8_t errors) {
    auto it = incoming_.begin();
    while (it != incoming_.end() && it->at <= at) ++it;
    incoming_.insert(it, Incoming{ch, errors, at});
  }

  void Transmit(uint8_t c) {
    const size_t index = sent.size();
    sent += static_cast<char>(c);
    sentAtTick.push_back(Ticks());
    const int64_t echoAt = nowNs + TicksNs(echoDelayTicks);
    const auto fault = echoFaults.count(index) ? echoFaults[index] : EchoFault::None;
    if (fault == EchoFault::Altered) Schedule(static_cast<uint8_t>(c ^ 0x01), echoAt, 0);
    else if (fault == EchoFault::Damaged) Schedule(c, echoAt, kLineStatusParityError);
    else if (fault == EchoFault::None) Schedule(c, echoAt, 0);
    CollectRequest(c, echoAt);
  }

  void CollectRequest(uint8_t c, int64_t echoAt) {
    if (c == kLeadByte) {
      frame_.clear();
      collecting_ = true;
      return;
    }
    if (!collecting_) return;
    frame_ += static_cast<char>(c);
    if (frame_.size() < 10) return;
    auto byte = [&](size_t i) {
      return DecodePair(static_cast<uint8_t>(frame_[2 * i]), static_cast<uint8_t>(frame_[2 * i + 1]));
    };
    const uint8_t opcode = byte(1), count = byte(2);
    const size_t want = 2 * (5 + DataCount(opcode, count) + 1);
    if (frame_.size() < want) return;
    collecting_ = false;
    Request r;
    r.opcode = static_cast<uint16_t>(byte(0) << 8 | opcode);
    r.count = count;
    r.address = static_cast<uint16_t>(byte(3) << 8 | byte(4));
    for (size_t i = 0; i < DataCount(opcode, count); ++i) r.data.push_back(byte(5 + i));
    r.frame = frame_;
    requests.push_back(r);
    if (!responder) return;
    const Response reply = responder(r);
    for (size_t i = 0; i < reply.chars.size(); ++i) {
      const auto e = reply.errors.find(i);
      const int64_t at = echoAt + TicksNs(reply.leadDelayTicks + static_cast<int64_t>(i) * reply.spacingTicks);
      Schedule(static_cast<uint8_t>(reply.chars[i]), at, e == reply.errors.end() ? 0 : e->second);
    }
  }

  std::deque<Incoming> incoming_;
  std::string frame_;
  bool collecting_ = false;
};
