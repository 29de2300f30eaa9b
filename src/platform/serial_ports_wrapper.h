// Serial ports that forward every call to others, which they own: the base of
// lines that change a few operations of any other (a fault injector, a
// recorder of the traffic).
#pragma once

#include <memory>
#include <string>

#include "platform/serial_ports.h"

class SerialPortsWrapper : public SerialPorts {
 public:
  explicit SerialPortsWrapper(std::unique_ptr<SerialPorts> target) : target_(std::move(target)) {}
  SerialPorts& Target() { return *target_; }

  uint8_t In(uint16_t port) override { return target_->In(port); }
  void Out(uint16_t port, uint8_t value) override { target_->Out(port, value); }
  void BeginExchange() override { target_->BeginExchange(); }
  void EndExchange() override { target_->EndExchange(); }
  int64_t LineNowNs() override { return target_->LineNowNs(); }
  bool WaitReceive(uint16_t base, int64_t deadlineNs) override { return target_->WaitReceive(base, deadlineNs); }
  bool WaitReceiveSeveral(uint16_t base, int64_t deadlineNs, size_t count) override {
    return target_->WaitReceiveSeveral(base, deadlineNs, count);
  }
  void Release() override { target_->Release(); }
  int32_t ReceiveLatencyMicros() const override { return target_->ReceiveLatencyMicros(); }
  std::string DeviceName(int com) const override { return target_->DeviceName(com); }
  SerialProblem DeviceProblem(int com) const override { return target_->DeviceProblem(com); }
  bool CheckDevice(int com) override { return target_->CheckDevice(com); }
  bool BindDevice(int com, const std::string& device) override { return target_->BindDevice(com, device); }
  std::vector<std::string> DeviceChoices() const override { return target_->DeviceChoices(); }
  uint32_t DeviceOpenings(int com) const override { return target_->DeviceOpenings(com); }

 private:
  std::unique_ptr<SerialPorts> target_;
};
