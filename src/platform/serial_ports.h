// The PC's two 8250-family UARTs, reached through their I/O ports as the
// driver programs them (COM1 at 0x3F8, COM2 at 0x2F8; offsets +0 data or
// divisor low, +1 interrupt enable or divisor high, +3 line control,
// +5 line status), and the line's clock with the one wait the bus needs: for
// a character or a deadline, whichever comes first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Why a serial device of this machine cannot be used: what the system said of
// it, which the program puts into words.
enum class SerialCause : uint8_t { None, NoDevice, Missing, NoPermission, InUse, NotSerial, NoPort, Lost, CannotOpen };

struct SerialProblem {
  SerialCause cause = SerialCause::None;
  std::string path;   // as given, control bytes and all
  std::string group;  // NoPermission: the group that may open the device
  int err = 0;        // the errno of a refused open
};

class SerialPorts {
 public:
  virtual ~SerialPorts() = default;
  virtual uint8_t In(uint16_t port) = 0;
  virtual void Out(uint16_t port, uint8_t value) = 0;
  // Bracket one packet exchange (where the old tool took over the timer).
  virtual void BeginExchange() {}
  virtual void EndExchange() {}
  // The line's clock: nanoseconds from an arbitrary start; never goes back.
  virtual int64_t LineNowNs() = 0;
  // Sleeps until the UART at base has a character ready or the line's clock
  // reaches deadlineNs, whichever comes first; true when a character is
  // ready. A deadline already passed only looks. Never spins.
  virtual bool WaitReceive(uint16_t base, int64_t deadlineNs) = 0;
  // The same for the first of count characters the caller waits for one
  // after the other (the rest of a reply): a port may first sleep for as long
  // as all but the last of them take on the line, never past the deadline,
  // so that characters that follow each other wake it once, not once each.
  virtual bool WaitReceiveSeveral(uint16_t base, int64_t deadlineNs, size_t /*count*/) {
    return WaitReceive(base, deadlineNs);
  }
  // Restores whatever the devices had before the program opened them.
  virtual void Release() {}
  // How long, beyond a character's own time on the line, the answer to a
  // transmitted character takes to be seen, for most characters (on a bus
  // with echo: the echo). -1 while not measured, or where it means nothing.
  virtual int32_t ReceiveLatencyMicros() const { return -1; }
  // The machine's device behind COM1 (com = 1) or COM2 (com = 2), "" where
  // the ports are not devices of this machine.
  virtual std::string DeviceName(int /*com*/) const { return ""; }
  // Why that device cannot be used; cause None while it works or has not
  // been tried.
  virtual SerialProblem DeviceProblem(int /*com*/) const { return {}; }
  // Tries the device behind COM1 or COM2 now, before an exchange needs it:
  // false when it cannot be used (DeviceProblem then says why). Ports that are
  // not devices of this machine are always usable.
  virtual bool CheckDevice(int /*com*/) { return true; }
  // Binds COM1 or COM2 to another device of this machine for the rest of the
  // run, with the line settings the port has; the device it had is put back
  // as it was found. False where the ports are not devices of this machine.
  virtual bool BindDevice(int /*com*/, const std::string& /*device*/) { return false; }
  // The machine's serial devices a port can be bound to, by the names that
  // survive replugging where they have one, the likely interface box
  // adapters first; empty where the ports are not devices of this machine.
  virtual std::vector<std::string> DeviceChoices() const { return {}; }
  // How many times the device behind COM1 (com = 1) or COM2 (com = 2) has
  // been opened: a count that moves after the first opening means the device
  // went away and was opened again, and the line may now lead to another
  // radio. A device is opened again only at BeginExchange, never inside an
  // exchange. 0 where the ports are not devices that can come back.
  virtual uint32_t DeviceOpenings(int /*com*/) const { return 0; }
};

// No UART at all: nothing is ever received and writes go nowhere, as with an
// absent port. The packet layer sees the echo time out.
class AbsentSerialPorts : public SerialPorts {
 public:
  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;
  int64_t LineNowNs() override;
  bool WaitReceive(uint16_t base, int64_t deadlineNs) override;

 private:
  int64_t nowNs_ = 0;
};
