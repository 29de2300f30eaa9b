#include "instrument/lxi_instrument_link.h"

#include <lxi.h>
#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// How long past its deadline a VXI-11 call is waited for: a test set that
// keeps the read's own time-out has answered (or said it timed out) by then.
constexpr int kVxi11GraceMs = 250;

// One VXI-11 call in a thread of its own. liblxi's VXI-11 calls wait as
// long as the RPC library lets them (25 s a call) when the test set does
// not answer at all, whatever time-out they are given; the caller waits
// only until its deadline and then leaves the call, which lets the device
// go itself once it returns.
struct Vxi11Call {
  std::mutex m;
  std::condition_variable finished;
  bool done = false, left = false;
  int result = -1;
  std::string bytes;  // what goes out, or what came back
};

// A write to a connection the test set closed raises SIGPIPE in the thread
// that wrote, which the program takes for a request to end: the link is lost
// instead. The VXI-11 calls' threads hold it for as long as they live; a
// raw send holds it while liblxi writes and takes back the one it raised.
sigset_t BrokenPipe() {
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  return pipe;
}

int SendHoldingBrokenPipe(int device, const std::string& line, int timeoutMs) {
  const sigset_t pipe = BrokenPipe();
  sigset_t before, pending;
  pthread_sigmask(SIG_BLOCK, &pipe, &before);
  sigpending(&pending);
  // One pending before the send is somebody's request to end.
  const bool waiting = sigismember(&pending, SIGPIPE) == 1;
  const int sent = lxi_send(device, line.data(), static_cast<int>(line.size()), timeoutMs);
  const timespec now{};
  if (!waiting) sigtimedwait(&pipe, nullptr, &now);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return sent;
}

std::optional<int> CallWithin(int device, int waitMs, std::shared_ptr<Vxi11Call> call,
                              std::function<int(Vxi11Call&)> body) {
  std::thread([device, call, body] {
    const sigset_t pipe = BrokenPipe();
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    const int result = body(*call);
    std::unique_lock lock(call->m);
    call->result = result;
    call->done = true;
    if (call->left) {
      lock.unlock();
      lxi_disconnect(device);
      return;
    }
    call->finished.notify_all();
  }).detach();
  std::unique_lock lock(call->m);
  if (!call->finished.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return call->done; })) {
    call->left = true;
    return std::nullopt;
  }
  return call->result;
}

int MsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

class LxiLink : public InstrumentLink {
 public:
  LxiLink(int device, bool raw) : device_(device), raw_(raw) {}
  ~LxiLink() override {
    if (device_ < 0) return;
    if (raw_) {
      lxi_disconnect(device_);
    } else {
      // destroy_link waits as long as any call for a test set that hangs.
      const int device = device_;
      std::thread([device] {
        const sigset_t pipe = BrokenPipe();
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        lxi_disconnect(device);
      }).detach();
    }
  }

  LinkResult Send(std::string_view command, int timeoutMs) override {
    if (device_ < 0) return LinkResult::Disconnected;
    std::string line(command);
    line += '\n';
    const int size = static_cast<int>(line.size());
    if (raw_) return SendHoldingBrokenPipe(device_, line, timeoutMs) == size ? LinkResult::Ok : Lost();
    auto call = std::make_shared<Vxi11Call>();
    call->bytes = std::move(line);
    const int device = device_;
    const auto send = [device, timeoutMs](Vxi11Call& c) {
      return lxi_send(device, c.bytes.data(), static_cast<int>(c.bytes.size()), timeoutMs);
    };
    const std::optional<int> sent = CallWithin(device, timeoutMs + kVxi11GraceMs, call, send);
    if (!sent) return Left();
    return *sent == size ? LinkResult::Ok : Lost();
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
      int n = 0;
      if (raw_) {
        errno = 0;
        n = lxi_receive(device_, chunk, sizeof chunk, left);
        // A signal (an end request) broke the wait: the test set is still
        // there, and is told what the end needs (the generator off).
        if (n < 0 && errno == EINTR) continue;
      } else {
        auto call = std::make_shared<Vxi11Call>();
        const int device = device_;
        const std::optional<int> got = CallWithin(device, left + kVxi11GraceMs, call, [device, left](Vxi11Call& c) {
          c.bytes.resize(kMaxAnswerBytes);
          const int r = lxi_receive(device, c.bytes.data(), static_cast<int>(c.bytes.size()), left);
          c.bytes.resize(r > 0 ? static_cast<size_t>(r) : 0);
          return r;
        });
        if (!got) return Left();
        n = *got;
        if (n > 0) call->bytes.copy(chunk, static_cast<size_t>(n));
      }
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
  // A VXI-11 call outlived its deadline: the call lets the device go.
  LinkResult Left() {
    device_ = -1;
    return LinkResult::TimedOut;
  }

  int device_;
  bool raw_;
  std::string pending_;
};

}  // namespace

std::unique_ptr<InstrumentLink> OpenLxiLink(const InstrumentAddress& address, int timeoutMs) {
  static std::once_flag initialised;
  std::call_once(initialised, [] { lxi_init(); });
  const bool raw = address.transport == InstrumentTransport::RawSocket;
  const int device = lxi_connect(address.host.c_str(), raw ? address.port : 0,
                                 raw ? nullptr : address.deviceName.c_str(), timeoutMs, raw ? RAW : VXI11);
  if (device < 0) return nullptr;
  return std::make_unique<LxiLink>(device, raw);
}
