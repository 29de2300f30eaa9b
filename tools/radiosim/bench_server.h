// radiosim's test set on a loopback TCP port: raw SCPI, one line per
// command, answers after the test set's own delay, one client at a time.
// It shares radiosim's single wait: its sockets join the poll.
#pragma once

#include <poll.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "sim/bench_physics.h"
#include "sim/sim_radio.h"
#include "sim/sim_test_set.h"

struct BenchOptions {
  int port = -1;  // -1: no test set; 0: a free port the system picks
  TestSetDialect dialect = TestSetDialect::Hp8920;
  BenchRadioTraits traits;
  TestSetFaults faults;
  uint32_t seed = 1;
};

// Parses one of --bench PORT, --bench-dialect, --bench-radio, --bench-fault,
// --bench-seed; false with error on a bad value.
bool ParseBenchOption(std::string_view option, std::string_view value, BenchOptions& into, std::string& error);
bool IsBenchOption(std::string_view option);
const char* BenchUsage();

class BenchServer {
 public:
  // The radio's antenna hears the test set's generator while the server lasts.
  BenchServer(const BenchOptions& options, SimRadio& radio);
  ~BenchServer();
  // Listens on 127.0.0.1:port; false with error.
  bool Open(std::string& error);
  // The port listened on.
  int Port() const { return port_; }
  // How the test set is left: its generator on or off, and its supply
  // where it has one ("generator off, supply 9.60 V").
  std::string State() const;

  // The descriptors to wait on, appended to fds.
  void AddPollFds(std::vector<pollfd>& fds) const;
  // Nanoseconds (on CLOCK_MONOTONIC) when the next held answer is due, or -1.
  int64_t NextDueNs() const;
  // After the wait: accepts, reads and answers what is ready.
  void Serve(const std::vector<pollfd>& fds, int64_t nowNs);

 private:
  void Drop(const char* why);
  void Line(const std::string& line, int64_t nowNs);

  BenchOptions options_;
  SimRadio& radio_;
  BenchPhysics physics_;
  SimTestSet set_;
  int listen_ = -1, client_ = -1, port_ = 0;
  std::string input_;
  std::deque<std::pair<int64_t, std::string>> held_;
};
