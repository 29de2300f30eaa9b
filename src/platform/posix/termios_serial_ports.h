// The two UARTs of the PC modelled on serial devices of this machine: COM1 and
// COM2 each bound to a device path. Divisor and line control writes become the
// device's speed, data bits, parity and stop bits; the line status reports
// data ready and the parity, framing and overrun errors of the character at
// the head of the receive queue. A device is opened when its line is first
// used, for this program alone, with the lowest latency the driver allows, and
// gets its own settings back on Release. A device that cannot be opened
// behaves as an absent UART, and DeviceProblem tells why.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/serial_ports.h"

// Why open() refused path with err.
SerialProblem DeviceOpenProblem(const std::string& path, int err);

// Told of each device the ports open, and of each they let go before their
// Release (the guardian holds them too, and keeps those held at the end).
class SerialDeviceWatch {
 public:
  virtual ~SerialDeviceWatch() = default;
  // com 1 or 2; fd stays the ports' own.
  virtual void DeviceOpened(int com, int fd) = 0;
  virtual void DeviceClosed(int com) = 0;
};

class TermiosSerialPorts : public SerialPorts {
 public:
  TermiosSerialPorts(std::string com1Device, std::string com2Device);
  ~TermiosSerialPorts() override;
  TermiosSerialPorts(const TermiosSerialPorts&) = delete;
  TermiosSerialPorts& operator=(const TermiosSerialPorts&) = delete;

  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;
  void BeginExchange() override;
  void EndExchange() override;
  int64_t LineNowNs() override;
  // A read that waits for the character itself when the deadline is a tenth
  // of a second or more away, otherwise one ppoll, until a character
  // arrives or the deadline; a port whose device cannot be used sleeps to
  // the deadline.
  bool WaitReceive(uint16_t base, int64_t deadlineNs) override;
  // One sleep for as long as all but the last of the characters take on the
  // line at its speed (and the adapter's latency), then one read of what
  // came; WaitReceive for what is still missing.
  bool WaitReceiveSeveral(uint16_t base, int64_t deadlineNs, size_t count) override;
  void Release() override;
  int32_t ReceiveLatencyMicros() const override;

  // Opens the device of COM1 (com = 1) or COM2 (com = 2) now, unless it is
  // open already. False when it cannot be used; DeviceProblem then says why.
  bool OpenDevice(int com);
  // Uses fd, a serial device already open and set up by another process
  // (the guardian's ports after the program), as com's device.
  void AdoptDevice(int com, int fd);
  void SetDeviceWatch(SerialDeviceWatch* watch) { watch_ = watch; }
  std::string DevicePath(int com) const;
  // How many times a wait has slept (a ppoll, a read that waits, or a
  // sleep), for the benchmark.
  uint64_t Sleeps() const { return sleeps_; }
  // How many system calls the waits and reads have made, for the benchmark.
  uint64_t ReceiveCalls() const { return receiveCalls_; }
  std::string DeviceName(int com) const override { return DevicePath(com); }
  SerialProblem DeviceProblem(int com) const override;
  bool CheckDevice(int com) override { return OpenDevice(com); }
  bool BindDevice(int com, const std::string& device) override;
  std::vector<std::string> DeviceChoices() const override;
  uint32_t DeviceOpenings(int com) const override;

 private:
  struct Device;
  static int DeviceIndex(uint16_t port);
  Device& DeviceAt(uint16_t port);
  bool EnsureOpen(Device& d);
  void PullInput(Device& d);
  void SetReadWait(Device& d, int tenths);
  void PullInputBefore(Device& d, int64_t deadlineNs);
  void LoseDevice(Device& d);
  // tell: the watch lets its copy go too.
  void CloseDevice(Device& d, bool tell);
  void TellClosed(const Device& d);

  std::array<std::unique_ptr<Device>, 2> devices_;
  std::array<std::string, 2> given_;  // the devices the ports were made with
  uint64_t sleeps_ = 0, receiveCalls_ = 0;
  int active_ = 0;  // the device whose data registers were used last
  long savedTimerSlack_ = -1;
  SerialDeviceWatch* watch_ = nullptr;
};
