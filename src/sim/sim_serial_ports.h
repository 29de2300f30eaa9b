// The PC's two UARTs as registers, wired in this process to simulated
// radios through a SimBus each (COM1 at 0x3F8, COM2 at 0x2F8; a port without
// a radio behaves as an absent UART). Time comes from the platform's clock:
// WaitReceive moves the line on, to the nanosecond, straight to the next
// character the PC receives or to the deadline, and moves the platform's
// clock with it, so on the headless platform a 255-tick wait takes no real
// time and every run is the same.
//
// The registers behave as an 8250's: the divisor latch behind bit 7 of the
// line control register, data ready and the overrun, parity, framing and
// break bits in the line status register (the error bits clear when the
// line status is read), transmitter empty bits that follow the character on
// the line. Characters written while one is still being sent queue behind it.
#pragma once

#include <cstdint>
#include <deque>
#include <utility>
#include <memory>

#include "platform/serial_ports.h"
#include "sim/sim_bus.h"

class SimSerialPorts : public SerialPorts {
 public:
  explicit SimSerialPorts(std::shared_ptr<SimRadio> com1, std::shared_ptr<SimRadio> com2 = nullptr);

  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;
  int64_t LineNowNs() override { return NowNs(); }
  bool WaitReceive(uint16_t base, int64_t deadlineNs) override;
  // An echo is seen as soon as its stop bit is half through, plus the
  // adapter's latency: what SetAdapterLatencyNs set.
  int32_t ReceiveLatencyMicros() const override { return static_cast<int32_t>(adapterLatencyNs_ / 1000); }
  // A serial adapter that holds every received character back this long
  // before the program sees it (a USB adapter's latency timer).
  void SetAdapterLatencyNs(int64_t ns) { adapterLatencyNs_ = ns; }

  // The line of COM1 or COM2, or nullptr when no radio is on it.
  SimBus* Bus(int com);

  // The device of a port stops working, as a USB adapter pulled out: from
  // now on its UART reads as an absent one, for `exchanges` more exchanges
  // begun; at the start of the one after, the device is back on the same
  // path (DeviceOpenings counts it) with `next` on its line, a new line to
  // it, or the radio it had when next is null.
  void LoseDevice(int com, int exchanges, std::shared_ptr<SimRadio> next = nullptr);
  void BeginExchange() override;
  // 1 for a port with a radio from the start, one more at each return.
  uint32_t DeviceOpenings(int com) const override;

  struct UartSettings {
    uint16_t divisor = 0x0030;  // 2400 bits per second, as the machine started
    uint8_t lineControl = 0x03;
    uint8_t interruptEnable = 0x00;
  };
  UartSettings Settings(int com) const;
  // What a UART holds before the program touches it.
  void SetSettings(int com, const UartSettings& settings);

  // The line's clock, in nanoseconds.
  int64_t NowNs();

 private:
  struct Uart {
    std::unique_ptr<SimBus> bus;
    UartSettings settings;
    uint8_t modemControl = 0, scratch = 0;
    uint8_t received = 0;
    bool dataReady = false;
    uint8_t errors = 0;  // overrun, parity, framing, break since the last status read
    std::deque<std::pair<int64_t, ReceivedChar>> heldBack;  // by the adapter, until their time
    int64_t txStart = 0, txEnd = 0;
    // A device lost: its line while it is away, the radio it comes back
    // with, and how many more exchanges it stays away.
    std::unique_ptr<SimBus> away;
    std::shared_ptr<SimRadio> comesBackWith;
    int awayFor = 0;
    uint32_t openings = 0;
  };

  Uart* Find(uint16_t port, int& offset);
  void Sync();
  void SyncUart(Uart& u);
  LineFormat FormatOf(const Uart& u) const;

  void FollowWithPlatformClock();

  Uart uarts_[2];
  int64_t now_ = 0;
  int64_t adapterLatencyNs_ = 0;
};
