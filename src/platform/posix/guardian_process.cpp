/*
 * Forks the process that takes over when the program dies, and brings it what it needs. Start maps
 * the shared memory and makes the socket pair before the fork, so that both processes have them.
 * The program then copies its states into the memory, while Send passes device descriptors over
 * the socket. The child stays inside Start, collecting descriptors until Receive reports end of
 * file or an error; it then reads the last states, calls the rescue if a device or a test set
 * state is left, and exits.
 */
#include "platform/posix/guardian_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// One kept state: written in the half not in use, then switched to.
template <size_t N>
struct TwoHalves {
  std::atomic<uint32_t> current{0};
  uint32_t size[2] = {0, 0};
  uint8_t state[2][N] = {};

  // The relaxed load is enough only while a single process calls Keep. The first call fills half
  // 1, the second half 0, and so on in turn.
  void Keep(std::span<const uint8_t> kept) {
    const uint32_t next = (current.load(std::memory_order_relaxed) + 1u) & 1u;
    const size_t n = std::min(kept.size(), N);
    std::copy_n(kept.begin(), n, state[next]);
    size[next] = static_cast<uint32_t>(n);
    // Pairs with the acquire load in Last: whoever sees the new index also sees the size and bytes
    // written before it.
    current.store(next, std::memory_order_release);
  }
  std::vector<uint8_t> Last() const {
    const uint32_t half = current.load(std::memory_order_acquire) & 1u;
    return std::vector<uint8_t>(state[half], state[half] + std::min<size_t>(size[half], N));
  }
};

}  // namespace

struct GuardianProcess::Shared {
  TwoHalves<kMaxState> radio;
  TwoHalves<kMaxTestSetState> testSet;
};

namespace {

enum MessageKind : uint8_t { kOpened = 1, kClosed = 2 };

struct Message {
  uint8_t kind = 0;
  uint8_t com = 0;
};

// Signals that ask a process to end: the program's to answer, not ours.
constexpr int kIgnored[] = {SIGINT,  SIGQUIT, SIGHUP,  SIGTERM,  SIGTSTP, SIGTTIN,
                            SIGTTOU, SIGPIPE, SIGUSR1, SIGUSR2, SIGWINCH};
// The rescue's own bound: every radio exchange has time-outs, but a line
// that never falls quiet must not keep the guardian for ever.
constexpr unsigned kRescueLimitSeconds = 60;

// One message, and the descriptor it carries (or -1). 0 at end of file.
ssize_t Receive(int socket, Message& m, int& fd) {
  fd = -1;
  iovec io{&m, sizeof m};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr msg{};
  msg.msg_iov = &io;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  const ssize_t n = recvmsg(socket, &msg, MSG_CMSG_CLOEXEC);
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); n > 0 && c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS && c->cmsg_len == CMSG_LEN(sizeof(int))) {
      std::memcpy(&fd, CMSG_DATA(c), sizeof fd);
    }
  }
  return n;
}

// Leaves the terminal, and every file of whoever started the program but
// the socket (returned, above the standard files): a pipe still held here
// would keep its reader waiting for as long as a rescue takes.
int LeaveTheTerminal(int socket) {
  // A socket at 0, 1 or 2 would be overwritten by the dup2 calls below, so it moves to 3 or higher
  // first.
  if (socket <= 2) socket = fcntl(socket, F_DUPFD_CLOEXEC, 3);
  setsid();
  prctl(PR_SET_NAME, "vx-guardian", 0, 0, 0);
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (int sig : kIgnored) sigaction(sig, &ignore, nullptr);
  const int null = open("/dev/null", O_RDWR);
  for (int fd = 0; fd <= 2 && null >= 0; ++fd) dup2(null, fd);
  // Two ranges spare the socket between them: at 7, they close 3 to 6 and then 8 upwards.
  if (socket > 3) close_range(3, static_cast<unsigned>(socket - 1), 0);
  close_range(static_cast<unsigned>(socket + 1), ~0u, 0);
  return socket;
}

}  // namespace

// To the guardian, closing the socket looks like the program's end, so a rescue may start here;
// the child is not waited for.
GuardianProcess::~GuardianProcess() {
  if (socket_ >= 0) close(socket_);
  if (shared_ != nullptr) munmap(shared_, sizeof(Shared));
}

bool GuardianProcess::Start(Rescue rescue, GuardianProblem* problem) {
  void* memory = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) {
    if (problem != nullptr) *problem = {GuardianStep::SharedMemory, errno};
    return false;
  }
  shared_ = new (memory) Shared;
  int pair[2];
  // SOCK_SEQPACKET keeps message bounds, so one recvmsg takes one Message together with its
  // descriptor.
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
    if (problem != nullptr) *problem = {GuardianStep::Socket, errno};
    return false;
  }
  pid_ = fork();
  if (pid_ < 0) {
    if (problem != nullptr) *problem = {GuardianStep::Fork, errno};
    close(pair[0]);
    close(pair[1]);
    return false;
  }
  if (pid_ > 0) {
    close(pair[1]);
    socket_ = pair[0];
    return true;
  }

  // End of file comes only once every copy of the program's end is closed, so the guardian may
  // keep none.
  close(pair[0]);
  const int socket = LeaveTheTerminal(pair[1]);
  int held[2] = {-1, -1};
  for (;;) {
    Message m;
    int fd = -1;
    const ssize_t n = Receive(socket, m, fd);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // A com of 2 uses slot 1, any other value slot 0; slot + 1 turns it back for AdoptDevice.
    const int slot = m.com == 2 ? 1 : 0;
    if (m.kind == kOpened && fd >= 0) {
      if (held[slot] >= 0) close(held[slot]);
      held[slot] = fd;
    } else {
      if (fd >= 0) close(fd);
      if (m.kind == kClosed && held[slot] >= 0) {
        close(held[slot]);
        held[slot] = -1;
      }
    }
  }
  // The program is gone.
  const bool holdsDevice = held[0] >= 0 || held[1] >= 0;
  const std::vector<uint8_t> testSet = shared_->testSet.Last();
  if (holdsDevice || !testSet.empty()) {
    // kIgnored leaves SIGALRM out, so that this alarm can end the rescue.
    alarm(kRescueLimitSeconds);
    const std::vector<uint8_t> state = holdsDevice ? shared_->radio.Last() : std::vector<uint8_t>();
    auto ports = std::make_unique<TermiosSerialPorts>("", "");
    for (int slot = 0; slot < 2; ++slot) {
      if (held[slot] >= 0) ports->AdoptDevice(slot + 1, held[slot]);
    }
    rescue(state, testSet, std::move(ports));
  }
  // The child must not return from Start into the program's own code.
  _exit(0);
}

void GuardianProcess::Keep(std::span<const uint8_t> state) {
  if (shared_ != nullptr) shared_->radio.Keep(state);
}

void GuardianProcess::KeepTestSet(std::span<const uint8_t> state) {
  if (shared_ != nullptr) shared_->testSet.Keep(state);
}

// A negative fd sends the two bytes alone. Errors other than EINTR are dropped, and MSG_NOSIGNAL
// turns a vanished guardian into such an error instead of a SIGPIPE.
void GuardianProcess::Send(uint8_t kind, int com, int fd) {
  if (socket_ < 0) return;
  Message m{kind, static_cast<uint8_t>(com)};
  iovec io{&m, sizeof m};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr msg{};
  msg.msg_iov = &io;
  msg.msg_iovlen = 1;
  if (fd >= 0) {
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
  }
  while (sendmsg(socket_, &msg, MSG_NOSIGNAL) < 0 && errno == EINTR) {
  }
}

void GuardianProcess::DeviceOpened(int com, int fd) { Send(kOpened, com, fd); }

void GuardianProcess::DeviceClosed(int com) { Send(kClosed, com, -1); }
