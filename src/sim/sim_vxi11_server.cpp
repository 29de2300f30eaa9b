/*
 * Answers VXI-11 calls for one simulated test set, all in a single thread. That thread polls the
 * RPC library's descriptors; the library and the stubs' dispatchers turn a request into a call of
 * a C procedure here, which passes it on through gServing, and a false result means that no reply
 * goes out. A write leaves the test set's answer in pending_ and a later read hands it out, whole
 * or in pieces. Start sets all this up before the thread runs, and Stop joins the thread before it
 * takes anything down.
 */
#include "sim/sim_vxi11_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <rpc/rpc.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "loopback_portmapper.h"
#include "vxi11_core.h"

// The dispatchers from rpcgen's stubs. Start registers them, and the RPC library then calls them
// for requests to their program and version.
extern "C" void device_core_1(struct svc_req* request, SVCXPRT* transport);
extern "C" void loopback_portmapper_2(struct svc_req* request, SVCXPRT* transport);

namespace {

// The protocol's error codes and read reasons.
constexpr int32_t kNoError = 0, kDeviceNotAccessible = 3, kInvalidLink = 4, kIoTimeout = 15;
constexpr int32_t kReasonRequestCount = 1, kReasonEnd = 4;
constexpr int32_t kLink = 1;
constexpr uint32_t kMaxReceive = 1024;
constexpr int kPollMs = 50;

// Set just before the serving thread starts and cleared after it has been joined, so the
// procedures below use it without a null check.
SimVxi11Server* gServing = nullptr;
// Its listening transports: the core channel, the port mapper on TCP and UDP.
std::array<SVCXPRT*, 3> gListening{};

void SleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Returns a bound descriptor, listening if it is a stream, or -1 with the reason in why. Port 0
// lets the kernel choose a free port, which PortOfSocket then reads back.
int LoopbackSocket(int type, int port, std::string& why) {
  const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    why = std::string("no socket: ") + std::strerror(errno);
    return -1;
  }
  const int yes = 1;
  // Lets a new server bind the port while connections of an earlier one still linger in TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || (type == SOCK_STREAM && listen(fd, 4) != 0)) {
    // The text is built before close, which may change errno.
    why = "cannot serve on 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno);
    close(fd);
    return -1;
  }
  return fd;
}

int PortOfSocket(int fd) {
  sockaddr_in a{};
  socklen_t length = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
  return ntohs(a.sin_port);
}

}  // namespace

// The stubs' server procedures: each hands its call to the server serving.
extern "C" {

bool_t create_link_1_svc(Create_LinkParms* p, Create_LinkResp* r, struct svc_req*) {
  int32_t error = 0, link = 0;
  uint32_t maxReceive = 0;
  // A missing device name counts as an empty one and so gets the device error instead of a null
  // dereference. FALSE makes the dispatcher send nothing back.
  if (!gServing->CreateLink(p->device != nullptr ? p->device : "", error, link, maxReceive)) return FALSE;
  r->error = error;
  r->lid = link;
  // Port 0, since no abort channel is served.
  r->abortPort = 0;
  r->maxRecvSize = maxReceive;
  return TRUE;
}

bool_t device_write_1_svc(Device_WriteParms* p, Device_WriteResp* r, struct svc_req*) {
  int32_t error = 0;
  uint32_t size = 0;
  // Built from pointer and length, because the data carries no terminating zero and may contain
  // zero bytes.
  const std::string data(p->data.data_val, p->data.data_len);
  if (p->lid != kLink) {
    r->error = kInvalidLink;
    return TRUE;
  }
  if (!gServing->Write(data, static_cast<uint32_t>(p->io_timeout), error, size)) return FALSE;
  r->error = error;
  r->size = size;
  return TRUE;
}

bool_t device_read_1_svc(Device_ReadParms* p, Device_ReadResp* r, struct svc_req*) {
  int32_t error = 0, reason = 0;
  std::string data;
  if (p->lid != kLink) {
    r->error = kInvalidLink;
    return TRUE;
  }
  if (!gServing->Read(static_cast<uint32_t>(p->requestSize), static_cast<uint32_t>(p->io_timeout), error, reason,
                      data)) {
    return FALSE;
  }
  r->error = error;
  r->reason = reason;
  r->data.data_len = static_cast<u_int>(data.size());
  // The stubs free the answer with the RPC library's own free.
  r->data.data_val = static_cast<char*>(std::malloc(std::max<size_t>(data.size(), 1)));
  // At least one byte is allocated above, since malloc(0) may return null; an empty answer still
  // has a pointer that can be freed.
  std::memcpy(r->data.data_val, data.data(), data.size());
  return TRUE;
}

bool_t destroy_link_1_svc(Device_Link*, Device_Error* r, struct svc_req*) {
  int32_t error = 0;
  if (!gServing->DestroyLink(error)) return FALSE;
  r->error = error;
  return TRUE;
}

// Called by the stubs once the reply has been sent; it releases what the procedure allocated, such
// as the read's data.
int device_core_1_freeresult(SVCXPRT*, xdrproc_t xdr, caddr_t result) {
  xdr_free(xdr, result);
  return 1;
}

bool_t port_of_2_svc(port_mapping* m, u_int* port, struct svc_req*) {
  *port = gServing->PortOf(m->prog, m->vers, m->prot);
  return TRUE;
}

int loopback_portmapper_2_freeresult(SVCXPRT*, xdrproc_t xdr, caddr_t result) {
  xdr_free(xdr, result);
  return 1;
}

}  // extern "C"

SimVxi11Server::~SimVxi11Server() { Stop(); }

bool SimVxi11Server::Start(int mapperPort, std::string& why) {
  if (gServing != nullptr) {
    why = "a VXI-11 server is already serving in this process";
    return false;
  }
  // A later socket is tried only if the one before it succeeded, so why keeps the first failure
  // and the remaining descriptors stay -1. The core channel takes any free port, because clients
  // learn it from the port mapper.
  coreFd_ = LoopbackSocket(SOCK_STREAM, 0, why);
  if (coreFd_ >= 0) mapperTcpFd_ = LoopbackSocket(SOCK_STREAM, mapperPort, why);
  if (mapperTcpFd_ >= 0) mapperUdpFd_ = LoopbackSocket(SOCK_DGRAM, mapperPort, why);
  // Sizes of 0 choose the library's default buffers. On a listening socket svc_vc_create makes a
  // transport that accepts connections and adds their descriptors to svc_pollfd.
  SVCXPRT* core = coreFd_ >= 0 ? svc_vc_create(coreFd_, 0, 0) : nullptr;
  SVCXPRT* mapperTcp = mapperTcpFd_ >= 0 ? svc_vc_create(mapperTcpFd_, 0, 0) : nullptr;
  SVCXPRT* mapperUdp = mapperUdpFd_ >= 0 ? svc_dg_create(mapperUdpFd_, 0, 0) : nullptr;
  // Registered with no network configuration: nothing is told to a
  // machine's own rpcbind.
  if (core == nullptr || mapperTcp == nullptr || mapperUdp == nullptr ||
      !svc_reg(core, DEVICE_CORE, DEVICE_CORE_VERSION, device_core_1, nullptr) ||
      !svc_reg(mapperTcp, LOOPBACK_PORTMAPPER, LOOPBACK_PORTMAPPER_V2, loopback_portmapper_2, nullptr) ||
      !svc_reg(mapperUdp, LOOPBACK_PORTMAPPER, LOOPBACK_PORTMAPPER_V2, loopback_portmapper_2, nullptr)) {
    // A socket failure has already filled why; it is still empty when an RPC step failed.
    if (why.empty()) why = "the RPC server could not be set up";
    for (SVCXPRT* t : {core, mapperTcp, mapperUdp}) {
      // svc_destroy also closes the transport's socket, so the descriptors are only forgotten
      // below.
      if (t != nullptr) svc_destroy(t);
    }
    svc_unreg(DEVICE_CORE, DEVICE_CORE_VERSION);
    svc_unreg(LOOPBACK_PORTMAPPER, LOOPBACK_PORTMAPPER_V2);
    coreFd_ = mapperTcpFd_ = mapperUdpFd_ = -1;
    return false;
  }
  corePort_ = PortOfSocket(coreFd_);
  gListening = {core, mapperTcp, mapperUdp};
  // Must come before the thread starts, as the first request may be dispatched at once.
  gServing = this;
  stop_ = false;
  thread_ = std::thread([this] { Serve(); });
  return true;
}

void SimVxi11Server::Serve() {
  // A reply written to a client that has gone raises SIGPIPE in this thread,
  // which would end the whole process: held here, the write fails instead.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  // With nothing to serve, poll returns after 50 ms at the latest, which bounds how long a stop
  // request goes unnoticed. A read that is sleeping out its delay holds the loop up for longer.
  while (!stop_) {
    // The RPC library keeps its own list of the descriptors it serves.
    const int ready = poll(svc_pollfd, static_cast<nfds_t>(svc_max_pollfd), kPollMs);
    if (ready > 0) svc_getreq_poll(svc_pollfd, ready);
    // Done after the dispatch has returned, so the library is not in the middle of a request.
    // dropped_ is set by Write in this same thread and therefore needs no atomic.
    if (dropped_) CloseConnections();
  }
  CloseConnections();
  // Polling without waiting lets the library see the ends of the connections just shut down and
  // destroy their transports before the thread ends.
  for (int i = 0; i < 2; ++i) {
    const int ready = poll(svc_pollfd, static_cast<nfds_t>(svc_max_pollfd), 0);
    if (ready > 0) svc_getreq_poll(svc_pollfd, ready);
  }
}

// Every connection but the three the server listens on is shut down; the
// RPC library then finds its end and lets it go.
void SimVxi11Server::CloseConnections() {
  for (int i = 0; i < svc_max_pollfd; ++i) {
    const int fd = svc_pollfd[i].fd;
    // Free slots hold a negative descriptor. The socket is shut down and not closed, because its
    // transport still owns the descriptor and closes it later.
    if (fd >= 0 && fd != coreFd_ && fd != mapperTcpFd_ && fd != mapperUdpFd_) shutdown(fd, SHUT_RDWR);
  }
}

void SimVxi11Server::Stop() {
  // Makes Stop harmless after a failed Start or an earlier Stop, and keeps one object from
  // stopping another's server.
  if (gServing != this) return;
  stop_ = true;
  // The thread uses the library's descriptor list and the transports, so it must have ended before
  // they are removed.
  if (thread_.joinable()) thread_.join();
  svc_unreg(DEVICE_CORE, DEVICE_CORE_VERSION);
  svc_unreg(LOOPBACK_PORTMAPPER, LOOPBACK_PORTMAPPER_V2);
  for (SVCXPRT*& t : gListening) {
    if (t != nullptr) svc_destroy(t);
    t = nullptr;
  }
  coreFd_ = mapperTcpFd_ = mapperUdpFd_ = -1;
  // Cleared last: from here on another server may start in this process.
  gServing = nullptr;
}

bool SimVxi11Server::CreateLink(const std::string& device, int32_t& error, int32_t& link, uint32_t& maxReceive) {
  if (hung_ || dropped_) return false;
  ++created_;
  // Only the name "inst0" is accepted; another name is still answered, but with error 3.
  error = device == "inst0" ? kNoError : kDeviceNotAccessible;
  link = kLink;
  maxReceive = kMaxReceive;
  return true;
}

bool SimVxi11Server::Write(const std::string& data, uint32_t, int32_t& error, uint32_t& size) {
  if (hung_ || dropped_) return false;
  // One message a line, as the raw socket has them.
  size_t start = 0;
  while (start < data.size()) {
    // Without a newline find gives npos, and min turns that into the end of the data. "A\nB" gives
    // end 1 and start 2, then end 3 and start 4, which ends the loop after two messages.
    const size_t end = std::min(data.find('\n', start), data.size());
    const TestSetReply reply = set_.Handle(data.substr(start, end - start));
    start = end + 1;
    if (reply.drop) {
      dropped_ = true;
      return false;
    }
    // Replaces what an earlier line or write left, so one answer at most waits for a read.
    pending_ = reply.answer;
    pendingDelayMs_ = reply.delayMs;
    if (pending_) *pending_ += '\n';
  }
  error = kNoError;
  size = static_cast<uint32_t>(data.size());
  return true;
}

bool SimVxi11Server::Read(uint32_t requestSize, uint32_t ioTimeoutMs, int32_t& error, int32_t& reason,
                          std::string& data) {
  // No reply at all, so the client runs into its own RPC time-out, unlike the error 15 answered
  // below.
  if (hung_ || dropped_) return false;
  // The device waits as long as the read allows, then says so.
  if (!pending_ || pendingDelayMs_ > static_cast<int>(ioTimeoutMs)) {
    // With a delay of 3000 ms and a time-out of 2000 ms, this sleeps 2000 ms and reports error 15.
    // The late answer is discarded, so the next read cannot take it for its own. The sleep is in
    // the serving thread, so other calls wait too.
    SleepMs(ioTimeoutMs);
    pending_.reset();
    error = kIoTimeout;
    reason = 0;
    return true;
  }
  SleepMs(static_cast<uint32_t>(pendingDelayMs_));
  // The delay is spent once; the remaining pieces of a long answer follow without it.
  pendingDelayMs_ = 0;
  error = kNoError;
  // An answer of 1500 bytes read 1024 at a time gives 1024 with reason 1, then 476 with reason 4.
  // One that fits exactly goes out at once with reason 4.
  if (pending_->size() > requestSize) {
    data = pending_->substr(0, requestSize);
    pending_->erase(0, requestSize);
    reason = kReasonRequestCount;
    return true;
  }
  data = *pending_;
  pending_.reset();
  reason = kReasonEnd;
  return true;
}

bool SimVxi11Server::DestroyLink(int32_t& error) {
  if (hung_ || dropped_) return false;
  ++destroyed_;
  error = kNoError;
  return true;
}

uint32_t SimVxi11Server::PortOf(uint32_t program, uint32_t version, uint32_t protocol) const {
  const bool core = program == DEVICE_CORE && version == DEVICE_CORE_VERSION && protocol == IPPROTO_TCP;
  // Port 0 is the port mapper's way of saying that a program is not registered.
  return core ? static_cast<uint32_t>(corePort_) : 0;
}
