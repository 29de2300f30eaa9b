/*
 * Drives a GPIB instrument through a serial adapter by working the serial port's registers.
 * Opening programs the line and sends the adapter its setup. After that a command goes out as one
 * escaped line, and an answer is asked for and then collected up to its line feed. Both directions
 * send through Write, which feeds one byte each time the transmitter is empty, up to a deadline on
 * the serial layer's own clock.
 */
#include "instrument/serial_gpib_link.h"

#include <algorithm>

#include "platform/serial_ports.h"

namespace {

constexpr uint16_t kCom1 = 0x3F8, kCom2 = 0x2F8;
constexpr uint16_t kLineControl = 3, kLineStatus = 5;
constexpr uint8_t kDivisorLatch = 0x80, kEightNoneOne = 0x03;
constexpr uint8_t kDataReady = 0x01, kTransmitterEmpty = 0x20;
constexpr uint8_t kEscape = 27;
constexpr int64_t kNsPerMs = 1000000;
constexpr int kLocalMs = 200;

class SerialGpibLink : public InstrumentLink {
 public:
  SerialGpibLink(SerialPorts& ports, uint16_t base) : ports_(ports), base_(base) {}
  // The adapter keeps the instrument in remote, its front panel locked,
  // until told to let it go back to local.
  ~SerialGpibLink() override { Write("++loc\n", kLocalMs); }

  LinkResult Send(std::string_view command, int timeoutMs) override {
    // Data bytes the adapter would take for its own are escaped.
    std::string line;
    for (const char c : command) {
      if (c == '+' || c == '\r' || c == '\n' || c == static_cast<char>(kEscape)) line += static_cast<char>(kEscape);
      line += c;
    }
    // Left unescaped, as it ends the command: "A+B" goes out as A, ESC, +, B, LF.
    line += '\n';
    return Write(line, timeoutMs);
  }

  LinkResult Receive(std::string& answer, int timeoutMs) override {
    const int64_t deadline = ports_.LineNowNs() + timeoutMs * kNsPerMs;
    if (const LinkResult r = Write("++read eoi\n", timeoutMs); r != LinkResult::Ok) return r;
    answer.clear();
    for (;;) {
      if (!ports_.WaitReceive(base_, deadline)) return LinkResult::TimedOut;
      // Waking without a byte ready goes back to waiting under the same deadline.
      if ((ports_.In(base_ + kLineStatus) & kDataReady) == 0) continue;
      const char c = static_cast<char>(ports_.In(base_));
      if (c == '\n') break;
      // Bytes past the limit are still read but dropped, so they cannot turn up at the start of
      // the next answer.
      if (answer.size() < kMaxAnswerBytes) answer += c;
    }
    if (!answer.empty() && answer.back() == '\r') answer.pop_back();
    return LinkResult::Ok;
  }

  LinkResult Write(std::string_view bytes, int timeoutMs) {
    const int64_t deadline = ports_.LineNowNs() + timeoutMs * kNsPerMs;
    for (const char c : bytes) {
      while ((ports_.In(base_ + kLineStatus) & kTransmitterEmpty) == 0) {
        if (ports_.LineNowNs() >= deadline) return LinkResult::TimedOut;
        // Waits a millisecond at most, so the transmitter is looked at again soon.
        ports_.WaitReceive(base_, std::min(deadline, ports_.LineNowNs() + kNsPerMs));
      }
      ports_.Out(base_, static_cast<uint8_t>(c));
    }
    return LinkResult::Ok;
  }

 private:
  SerialPorts& ports_;
  uint16_t base_;
};

}  // namespace

std::unique_ptr<InstrumentLink> OpenSerialGpibLink(const InstrumentAddress& address, SerialPorts& ports) {
  const uint16_t base = address.com == 2 ? kCom2 : kCom1;
  // 115200 bits per second (divisor 1), eight data bits, no parity, one stop bit.
  ports.Out(base + kLineControl, kDivisorLatch);
  // While the divisor latch is set, these two registers take the divisor's low and high bytes;
  // clearing it below makes the first one carry data again.
  ports.Out(base, 1);
  ports.Out(base + 1, 0);
  ports.Out(base + kLineControl, kEightNoneOne);
  auto link = std::make_unique<SerialGpibLink>(ports, base);
  const std::string setup = "++mode 1\n++auto 0\n++eoi 1\n++eos 2\n++addr " + std::to_string(address.gpibAddress) + "\n";
  if (link->Write(setup, 1000) != LinkResult::Ok) return nullptr;
  return link;
}
