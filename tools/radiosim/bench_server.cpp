/*
 * Serves a simulated test set on a loopback socket and parses the options that set it up. The
 * caller's poll loop drives it: AddPollFds offers the sockets, NextDueNs limits the wait, and
 * Serve then accepts, reads and sends. Received bytes are cut into lines for the test set, whose
 * answers queue until their delay has passed. Meanwhile the radio's antenna and battery inputs
 * read the test set's outputs through callbacks. There is no locking, so all of this belongs on
 * one thread.
 */
#include "bench_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kMaxLine = 4096;

// Accepts the text only if strtod consumes all of it. The copy supplies the terminating zero that
// a string_view may lack. The range test is written as a negation so that NaN fails it too, and
// into is left alone on failure.
bool Number(std::string_view text, double low, double high, double& into) {
  const std::string s(text);
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  if (s.empty() || *end != '\0' || !(v >= low && v <= high)) return false;
  into = v;
  return true;
}

struct FaultName {
  const char* name;
  TestSetFault kind;
};
// The names as typed after --bench-fault. The error text in ParseBenchOption and the help in
// BenchUsage list them again, so a new one has to be added in all three places.
constexpr FaultName kFaultNames[] = {{"slow", TestSetFault::SlowAnswers},   {"timeout", TestSetFault::Timeout},
                                     {"garbage", TestSetFault::Garbage},    {"queue-error", TestSetFault::QueueError},
                                     {"drop", TestSetFault::DropConnection}, {"drift", TestSetFault::Drift},
                                     {"supply-stuck", TestSetFault::SupplyStuck}, {"half", TestSetFault::HalfAnswer}};

}  // namespace

bool IsBenchOption(std::string_view o) {
  return o == "--bench" || o == "--bench-dialect" || o == "--bench-radio" || o == "--bench-fault" ||
         o == "--bench-seed";
}

// An option that matches no other branch is taken for --bench-fault, so IsBenchOption has to be
// asked first. The returns use the comma operator: they set error, then return false. After a
// failure the options may be partly changed.
bool ParseBenchOption(std::string_view option, std::string_view value, BenchOptions& o, std::string& error) {
  double v = 0;
  if (option == "--bench") {
    // Ports 1 to 1023 are refused because binding them normally needs privileges.
    if (!Number(value, 0, 65535, v) || (v > 0 && v < 1024)) {
      return error = "--bench needs a TCP port from 1024 to 65535, or 0 for any free one", false;
    }
    o.port = static_cast<int>(v);
  } else if (option == "--bench-dialect") {
    if (value == "hp8920") {
      o.dialect = TestSetDialect::Hp8920;
    } else if (value == "viavi8800") {
      o.dialect = TestSetDialect::Viavi8800;
    } else {
      return error = "--bench-dialect must be hp8920 or viavi8800", false;
    }
  } else if (option == "--bench-radio") {
    // GAIN,OFFSET in kHz
    const size_t comma = value.find(',');
    if (comma == std::string_view::npos || !Number(value.substr(0, comma), 0.001, 1, o.traits.gainKhz) ||
        !Number(value.substr(comma + 1), 0, 5, o.traits.offsetKhz)) {
      return error = "--bench-radio is GAIN,OFFSET in kHz (e.g. 0.11,0.8)", false;
    }
  } else if (option == "--bench-seed") {
    // The upper limit is the largest uint32_t, so the cast below cannot overflow.
    if (!Number(value, 0, 4294967295.0, v)) return error = "--bench-seed needs a whole number", false;
    o.seed = static_cast<uint32_t>(v);
  } else {
    // KIND[@READING] or KIND@sSETTING
    const size_t at = value.find('@');
    const std::string_view kind = value.substr(0, at);
    const bool setting = at != std::string_view::npos && value.substr(at + 1).starts_with("s");
    // Where the digits start, or npos without an @. In "slow@3" the @ is at 4 and the digits at 5;
    // in "slow@s3" the s moves them to 6.
    const size_t number = at == std::string_view::npos ? at : at + (setting ? 2 : 1);
    bool known = false;
    for (const FaultName& f : kFaultNames) {
      if (kind == f.name) {
        o.faults.kind = f.kind;
        known = true;
      }
    }
    if (!known || (number != std::string_view::npos && !Number(value.substr(number), 1, 1000000, v))) {
      return error = "--bench-fault is slow, timeout, garbage, queue-error, drop, drift, supply-stuck or half, with @N for the reading "
                     "it begins at or @sN for the setting",
             false;
    }
    // The conditional picks which field is assigned: "drift@s3" sets fromSetting to 3 and leaves
    // fromReading as it was.
    if (number != std::string_view::npos) (setting ? o.faults.fromSetting : o.faults.fromReading) = static_cast<int>(v);
  }
  return true;
}

const char* BenchUsage() {
  return "  --bench PORT          serve a simulated test set on 127.0.0.1:PORT (raw SCPI; 0 for a\n"
         "                        free port, told in the log), coupled to the radio as by a cable;\n"
         "                        the log tells each client's end and radiosim's own how the\n"
         "                        test set was left (generator on or off, the supply's volts)\n"
         "  --bench-dialect D     hp8920 (default) or viavi8800\n"
         "  --bench-radio G,O     the radio's deviation: G kHz per low-port step, O kHz at 0\n"
         "                        (default 0.11,0.8)\n"
         "  --bench-fault F[@N]   the test set misbehaves from its Nth reading (@sN: from the Nth\n"
         "                        setting it is told): slow, timeout, garbage, queue-error, drop,\n"
         "                        drift, supply-stuck (the supply's output stays where it was)\n"
         "                        or half (each answer stops half-way, its line never ended)\n"
         "  --bench-seed N        the measurement noise's seed\n";
}

// physics_ has to stay declared before set_ in the class, since members are built in that order
// and set_ is given physics_. The callbacks set below capture this, so the object must stay at one
// address.
BenchServer::BenchServer(const BenchOptions& options, SimRadio& radio)
    : options_(options), radio_(radio), physics_(options.traits, options.seed),
      set_(options.dialect, physics_, [&radio] { return ReadCable(radio); }) {
  set_.Faults() = options.faults;
  radio_.SetAntennaInput([this]() -> std::optional<uint8_t> {
    return static_cast<uint8_t>(physics_.SignalReading(set_.GeneratorLevelDbm(), set_.GeneratorOn()));
  });
  // A test set with a supply feeds the radio's battery input by cable.
  radio_.SetBatteryInput([this]() -> std::optional<uint8_t> {
    const std::optional<double> volts = set_.SupplyOutputVolts();
    if (!volts) return std::nullopt;
    return static_cast<uint8_t>(physics_.BatteryReading(*volts));
  });
}

// The callbacks go first, as the radio would otherwise keep calling into a destroyed object. The
// radio therefore has to outlive the server.
BenchServer::~BenchServer() {
  radio_.SetAntennaInput(nullptr);
  radio_.SetBatteryInput(nullptr);
  if (client_ >= 0) close(client_);
  if (listen_ >= 0) close(listen_);
}

bool BenchServer::Open(std::string& error) {
  listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listen_ < 0) return error = std::string("no socket: ") + std::strerror(errno), false;
  const int yes = 1;
  // Lets a restarted program bind the same port while connections of the previous run still linger
  // in TIME_WAIT.
  setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(options_.port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listen_, 1) != 0) {
    error = "cannot listen on 127.0.0.1:" + std::to_string(options_.port) + ": " + std::strerror(errno);
    return false;
  }
  // With port 0 the system chooses the port during bind, so it has to be asked for afterwards.
  socklen_t length = sizeof a;
  getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &length);
  port_ = ntohs(a.sin_port);
  return true;
}

void BenchServer::AddPollFds(std::vector<pollfd>& fds) const {
  if (listen_ >= 0) fds.push_back({listen_, POLLIN, 0});
  if (client_ >= 0) fds.push_back({client_, POLLIN, 0});
}

// The front is the earliest because Line never queues an answer due before the one queued last.
int64_t BenchServer::NextDueNs() const { return held_.empty() ? -1 : held_.front().first; }

std::string BenchServer::State() const {
  std::string state = set_.GeneratorOn() ? "generator on" : "generator off";
  if (const std::optional<double> volts = set_.SupplyOutputVolts()) {
    char text[32];
    std::snprintf(text, sizeof text, ", supply %.2f V", *volts);
    state += text;
  }
  return state;
}

// Clears the unfinished line and the waiting answers, so that the next client does not inherit
// them. The test set itself is not reset: a generator left on stays on, which is why the state is
// logged.
void BenchServer::Drop(const char* why) {
  std::fprintf(stderr, "radiosim: test set: %s; let go with the %s\n", why, State().c_str());
  close(client_);
  client_ = -1;
  input_.clear();
  held_.clear();
}

void BenchServer::Line(const std::string& line, int64_t nowNs) {
  const bool wasOn = set_.GeneratorOn();
  const TestSetReply reply = set_.Handle(line);
  // Told for tests that check the generator is left off however a client ends.
  if (set_.GeneratorOn() != wasOn) {
    std::fprintf(stderr, "radiosim: test set: generator %s\n", set_.GeneratorOn() ? "on" : "off");
  }
  if (reply.drop) return Drop("connection dropped (fault)");
  if (!reply.answer) return;
  // The delay counts from the last queued answer if that is later than now, which keeps the
  // answers in order. With one due at 50 ms, a command at 20 ms with a 10 ms delay is answered at
  // 60 ms, not 30.
  const int64_t after = held_.empty() ? nowNs : std::max(nowNs, held_.back().first);
  held_.emplace_back(after + static_cast<int64_t>(reply.delayMs) * 1000000, *reply.answer + (reply.unended ? "" : "\n"));
}

// fds may hold descriptors of the caller's own; those match neither socket and are passed over.
void BenchServer::Serve(const std::vector<pollfd>& fds, int64_t nowNs) {
  for (const pollfd& p : fds) {
    if (p.fd == listen_ && (p.revents & POLLIN)) {
      const int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd >= 0) {
        // The new connection is accepted before the old one is closed, so the two descriptors
        // differ. An entry for the old client later in fds then cannot be mistaken for the new
        // one.
        if (client_ >= 0) Drop("another client connected, the first");
        client_ = fd;
        std::fprintf(stderr, "radiosim: test set: a client connected\n");
      }
    } else if (p.fd == client_ && client_ >= 0 && (p.revents & (POLLIN | POLLHUP | POLLERR))) {
      char buffer[1024];
      const ssize_t n = read(client_, buffer, sizeof buffer);
      if (n <= 0) {
        Drop("the client closed the connection");
        return;
      }
      input_.append(buffer, static_cast<size_t>(n));
      // client_ is tested on each round because Line may drop the connection. Text after the last
      // newline stays in input_ for the next read: "A\nB" handles A and keeps B.
      for (size_t end; client_ >= 0 && (end = input_.find('\n')) != std::string::npos;) {
        const std::string line = input_.substr(0, end);
        input_.erase(0, end + 1);
        Line(line, nowNs);
      }
      // Only the unfinished rest is measured, after the complete lines are taken out. Without this
      // limit a client that never sends a newline would make input_ grow without end.
      if (input_.size() > kMaxLine) Drop("a line too long");
    }
  }
  // Runs after the reading, so an answer without delay leaves in the same call that received its
  // command.
  while (client_ >= 0 && !held_.empty() && held_.front().first <= nowNs) {
    const std::string& text = held_.front().second;
    // Answers are short; a client that does not read them loses them.
    if (write(client_, text.data(), text.size()) < 0 && errno != EAGAIN) return Drop("the client is gone");
    held_.pop_front();
  }
}
