// The simulated test set's VXI-11 side: the core channel (create_link,
// device_write, device_read, destroy_link) over ONC RPC, with rpcgen's
// stubs of vxi11_core.x, and the port mapper's one answer that leads a
// client there (loopback_portmapper.x), both on 127.0.0.1 and served in a
// thread of their own. Its faults are the test set's: an answer late past
// the read's io_timeout is the protocol's I/O time-out (error 15), a test
// set that hangs sends no RPC reply at all, a dropped connection closes
// every link.
//
// Every RPC client asks the port mapper on port 111, so it is served only
// where that port is this process's own: a network namespace of its own
// (the tests make one; tests/support/private_loopback.h), never beside a
// machine's own rpcbind. One server per process: the RPC library's server
// side is the process's.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>

#include "sim/sim_test_set.h"

class SimVxi11Server {
 public:
  explicit SimVxi11Server(SimTestSet& set) : set_(set) {}
  ~SimVxi11Server();
  SimVxi11Server(const SimVxi11Server&) = delete;
  SimVxi11Server& operator=(const SimVxi11Server&) = delete;

  // The core channel on a free loopback port, the port mapper on
  // mapperPort (UDP and TCP), then serving; false with why.
  bool Start(int mapperPort, std::string& why);
  // Stops serving and lets every port go (the destructor does it too).
  void Stop();
  int CorePort() const { return corePort_; }
  // The test set stops answering RPC calls altogether (a hung instrument):
  // each call is taken and never replied to.
  void Hang(bool hang) { hung_ = hang; }
  // Links made and destroyed so far.
  int LinksCreated() const { return created_; }
  int LinksDestroyed() const { return destroyed_; }

  // For the stubs' server procedures (vxi11_core.x, loopback_portmapper.x):
  // false sends no reply.
  bool CreateLink(const std::string& device, int32_t& error, int32_t& link, uint32_t& maxReceive);
  bool Write(const std::string& data, uint32_t ioTimeoutMs, int32_t& error, uint32_t& size);
  bool Read(uint32_t requestSize, uint32_t ioTimeoutMs, int32_t& error, int32_t& reason, std::string& data);
  bool DestroyLink(int32_t& error);
  uint32_t PortOf(uint32_t program, uint32_t version, uint32_t protocol) const;

 private:
  void Serve();
  void CloseConnections();

  SimTestSet& set_;
  std::thread thread_;
  std::atomic<bool> stop_{false}, hung_{false};
  int coreFd_ = -1, mapperTcpFd_ = -1, mapperUdpFd_ = -1;
  int corePort_ = 0;
  bool dropped_ = false;
  std::optional<std::string> pending_;  // the answer the next read gets
  int pendingDelayMs_ = 0;
  std::atomic<int> created_{0}, destroyed_{0};
};
