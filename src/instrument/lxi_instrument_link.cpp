#include "instrument/lxi_instrument_link.h"

#include <lxi.h>

#include <chrono>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

class LxiLink : public InstrumentLink {
 public:
  LxiLink(int device, bool raw) : device_(device), raw_(raw) {}
  ~LxiLink() override {
    if (device_ >= 0) lxi_disconnect(device_);
  }

  LinkResult Send(std::string_view command, int timeoutMs) override {
    if (device_ < 0) return LinkResult::Disconnected;
    std::string line(command);
    line += '\n';
    const int sent = lxi_send(device_, line.data(), static_cast<int>(line.size()), timeoutMs);
    if (sent != static_cast<int>(line.size())) return Lost();
    return LinkResult::Ok;
  }

  LinkResult Receive(std::string& answer, int timeoutMs) override {
    if (device_ < 0) return LinkResult::Disconnected;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      if (const size_t end = pending_.find('\n'); end != std::string::npos) {
        answer = pending_.substr(0, std::min(end, kMaxAnswerBytes));
        pending_.erase(0, end + 1);
        if (!answer.empty() && answer.back() == '\r') answer.pop_back();
        return LinkResult::Ok;
      }
      if (pending_.size() > kMaxAnswerBytes) {
        answer = pending_.substr(0, kMaxAnswerBytes);
        pending_.clear();
        return LinkResult::Ok;
      }
      const int left = MsLeft(deadline);
      if (left == 0) return LinkResult::TimedOut;
      char chunk[kMaxAnswerBytes];
      const int n = lxi_receive(device_, chunk, sizeof chunk, left);
      if (n < 0) {
        // liblxi tells a time-out and a lost connection alike: a raw socket
        // whose deadline has not passed was closed.
        if (raw_ && MsLeft(deadline) > 0) return Lost();
        return LinkResult::TimedOut;
      }
      if (n == 0) return raw_ ? Lost() : LinkResult::TimedOut;
      pending_.append(chunk, static_cast<size_t>(n));
      // A VXI-11 read is one whole message, line end or not.
      if (!raw_ && pending_.find('\n') == std::string::npos) pending_ += '\n';
    }
  }

 private:
  LinkResult Lost() {
    lxi_disconnect(device_);
    device_ = -1;
    return LinkResult::Disconnected;
  }

  int device_;
  bool raw_;
  std::string pending_;
};

}  // namespace

std::unique_ptr<InstrumentLink> OpenLxiLink(const InstrumentAddress& address, int timeoutMs, std::string& why) {
  static std::once_flag initialised;
  std::call_once(initialised, [] { lxi_init(); });
  const bool raw = address.transport == InstrumentTransport::RawSocket;
  const int device = lxi_connect(address.host.c_str(), raw ? address.port : 0,
                                 raw ? nullptr : address.deviceName.c_str(), timeoutMs, raw ? RAW : VXI11);
  if (device < 0) {
    why = "no connection to " + InstrumentAddressText(address);
    return nullptr;
  }
  return std::make_unique<LxiLink>(device, raw);
}
