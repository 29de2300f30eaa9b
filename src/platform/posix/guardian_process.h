// The guardian of the real world: a process forked from the program at
// start-up that outlives it. It runs in a session of its own, so that the
// terminal's signals (Ctrl-C to the foreground group, the hang-up of a
// closed window) never reach it, ignores the signals that ask a process to
// end, has its standard files on /dev/null and holds no other file of whoever
// started the program (a pipe held would keep its reader waiting). The
// program hands it each serial device it opens (the same open file, over a
// socket) and tells it when it lets one go on the way (not the ones it holds
// at its end, which the guardian keeps); the states the program keeps (the
// radio's, the test set's) are in memory both share, each written in one of
// two halves and then switched to, so that a program killed half-way leaves
// the state before whole.
//
// While the program lives the guardian never touches a device. The
// socket's end of file tells it that the program is gone, however it ended
// (SIGKILL too, or an end of its own that left the radio unreset); it then
// runs the rescue on the last states kept, with the devices it still holds,
// and ends by itself. A state that owes nothing has it do nothing.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "platform/guardian.h"
#include "platform/posix/termios_serial_ports.h"

class GuardianProcess : public Guardian, public SerialDeviceWatch {
 public:
  // Runs in the guardian once the program is gone: state and testSet are
  // the last ones kept (empty when none was, and state when no device is
  // held), ports hold the devices the program held.
  using Rescue = std::function<void(std::span<const uint8_t> state, std::span<const uint8_t> testSet,
                                    std::unique_ptr<SerialPorts> ports)>;

  GuardianProcess() = default;
  ~GuardianProcess() override;
  GuardianProcess(const GuardianProcess&) = delete;
  GuardianProcess& operator=(const GuardianProcess&) = delete;

  // Forks the guardian. Call before the program opens a device or starts a
  // thread. False with the step that failed when it cannot (the program can
  // run without one).
  bool Start(Rescue rescue, GuardianProblem* problem);
  pid_t Pid() const { return pid_; }

  void Keep(std::span<const uint8_t> state) override;
  void KeepTestSet(std::span<const uint8_t> state) override;
  void DeviceOpened(int com, int fd) override;
  void DeviceClosed(int com) override;

  // The most a state may hold; more is cut.
  static constexpr size_t kMaxState = 4096;
  static constexpr size_t kMaxTestSetState = kMaxKeptTestSet;

 private:
  struct Shared;
  void Send(uint8_t kind, int com, int fd);

  Shared* shared_ = nullptr;
  int socket_ = -1;
  pid_t pid_ = -1;
};
