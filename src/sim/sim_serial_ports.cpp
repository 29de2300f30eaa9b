/*
 * Turns register reads and writes on two serial ports into characters on simulated lines, and what
 * the lines deliver back into register state. Both UARTs share one clock, now_: Sync carries it
 * forward, lets each bus catch up and moves due characters into the receive register. WaitReceive
 * pushes that clock ahead from event to event, then has the platform's clock follow. LoseDevice
 * parks a bus, and BeginExchange puts one back once its count of exchanges has run out.
 */
#include "sim/sim_serial_ports.h"

#include <algorithm>

#include "platform/platform.h"

namespace {
constexpr int64_t kNsPerMs = 1000000;
}  // namespace

SimSerialPorts::SimSerialPorts(std::shared_ptr<SimRadio> com1, std::shared_ptr<SimRadio> com2) {
  std::shared_ptr<SimRadio> radios[] = {std::move(com1), std::move(com2)};
  for (int i = 0; i < 2; ++i) {
    if (!radios[i]) continue;
    uarts_[i].bus = std::make_unique<SimBus>(std::move(radios[i]));
    uarts_[i].openings = 1;
  }
}

void SimSerialPorts::LoseDevice(int com, int exchanges, std::shared_ptr<SimRadio> next) {
  Uart& u = uarts_[com == 2 ? 1 : 0];
  // Brings the line up to now before its bus is parked; what arrives by this is wiped with the
  // receive state below. A device already away has no bus, so the parked one stays.
  Sync();
  if (u.bus) u.away = std::move(u.bus);
  u.dataReady = false;
  u.errors = 0;
  u.heldBack.clear();
  u.comesBackWith = std::move(next);
  u.awayFor = exchanges;
}

void SimSerialPorts::BeginExchange() {
  for (Uart& u : uarts_) {
    if (!u.away) continue;
    // Tested before it is lowered: with 2, two exchanges find the device away and the third brings
    // it back; with 0 the next one does.
    if (u.awayFor-- > 0) continue;
    Sync();
    u.bus = u.comesBackWith ? std::make_unique<SimBus>(std::move(u.comesBackWith)) : std::move(u.away);
    u.away.reset();
    ++u.openings;
    // The line picks up from now: nothing of the time away is still to come.
    u.bus->Advance(now_, FormatOf(u));
    u.bus->PcReceived().clear();
  }
}

uint32_t SimSerialPorts::DeviceOpenings(int com) const { return uarts_[com == 2 ? 1 : 0].openings; }

SimBus* SimSerialPorts::Bus(int com) { return (com == 1 || com == 2) ? uarts_[com - 1].bus.get() : nullptr; }

SimSerialPorts::UartSettings SimSerialPorts::Settings(int com) const { return uarts_[com == 2 ? 1 : 0].settings; }

void SimSerialPorts::SetSettings(int com, const UartSettings& settings) { uarts_[com == 2 ? 1 : 0].settings = settings; }

SimSerialPorts::Uart* SimSerialPorts::Find(uint16_t port, int& offset) {
  offset = port & 7;
  // Eight registers start at a multiple of 8: 0x2FD gives base 0x2F8 and offset 5, the line
  // status.
  if ((port & ~7) == 0x3F8) return &uarts_[0];
  if ((port & ~7) == 0x2F8) return &uarts_[1];
  return nullptr;
}

LineFormat SimSerialPorts::FormatOf(const Uart& u) const {
  return LineFormat::FromUart(u.settings.divisor, u.settings.lineControl);
}

int64_t SimSerialPorts::NowNs() {
  const int64_t platformNs = static_cast<int64_t>(ThePlatform().MonotonicMs()) * kNsPerMs;
  // WaitReceive can leave the line ahead of the platform's whole milliseconds, so the larger value
  // wins and time does not step back.
  now_ = std::max(now_, platformNs);
  return now_;
}

void SimSerialPorts::SyncUart(Uart& u) {
  if (!u.bus) return;
  u.bus->Advance(now_, FormatOf(u));
  // With no latency set, the loop below hands these over in this same call.
  for (const ReceivedChar& c : u.bus->PcReceived()) u.heldBack.emplace_back(now_ + adapterLatencyNs_, c);
  u.bus->PcReceived().clear();
  while (!u.heldBack.empty() && u.heldBack.front().first <= now_) {
    const ReceivedChar& c = u.heldBack.front().second;
    // There is room for one character: a newer one replaces an unread one and marks the overrun.
    if (u.dataReady) u.errors |= kOverrunError;
    u.received = c.ch;
    u.errors |= c.errors;
    u.dataReady = true;
    u.heldBack.pop_front();
  }
}

void SimSerialPorts::Sync() {
  NowNs();
  for (Uart& u : uarts_) SyncUart(u);
}

uint8_t SimSerialPorts::In(uint16_t port) {
  int offset = 0;
  Uart* u = Find(port, offset);
  if (u == nullptr) return 0xFF;
  // An absent UART reads as an empty, idle one, like AbsentSerialPorts.
  if (!u->bus) return offset == 5 ? 0x60 : 0x00;
  Sync();
  const bool latch = (u->settings.lineControl & 0x80) != 0;
  switch (offset) {
    case 0:
      if (latch) return static_cast<uint8_t>(u->settings.divisor);
      u->dataReady = false;
      return u->received;
    case 1:
      return latch ? static_cast<uint8_t>(u->settings.divisor >> 8) : u->settings.interruptEnable;
    case 2: return 0x01;  // no interrupt pending
    case 3: return u->settings.lineControl;
    case 4: return u->modemControl;
    case 5: {
      uint8_t status = static_cast<uint8_t>(u->errors | (u->dataReady ? 0x01 : 0x00));
      // Bit 5 comes on when the last character written starts to leave, bit 6 when it has left.
      if (now_ >= u->txStart) status |= 0x20;
      if (now_ >= u->txEnd) status |= 0x40;
      u->errors = 0;
      return status;
    }
    case 6: return 0xB0;  // carrier, data set ready, clear to send: the interface box is powered
    default: return u->scratch;
  }
}

void SimSerialPorts::Out(uint16_t port, uint8_t value) {
  int offset = 0;
  Uart* u = Find(port, offset);
  if (u == nullptr) return;
  // A device away keeps what is set meanwhile, as a real port does when it
  // opens the device again; only characters go nowhere.
  if (u->bus) Sync();
  const bool latch = (u->settings.lineControl & 0x80) != 0;
  switch (offset) {
    case 0:
      if (latch) {
        u->settings.divisor = static_cast<uint16_t>((u->settings.divisor & 0xFF00) | value);
      } else if (u->bus) {
        const LineFormat format = FormatOf(*u);
        u->txEnd = u->bus->PcTransmit(value, format, now_);
        // One frame before its end is when this character starts, which may lie ahead if others
        // are still queued.
        u->txStart = u->txEnd - format.FrameNs();
      }
      break;
    case 1:
      if (latch) {
        u->settings.divisor = static_cast<uint16_t>((u->settings.divisor & 0x00FF) | value << 8);
      } else {
        u->settings.interruptEnable = value & 0x0F;
      }
      break;
    case 3: u->settings.lineControl = value; break;
    case 4: u->modemControl = value & 0x1F; break;
    case 7: u->scratch = value; break;
    default: break;  // the FIFO control and status registers are not written
  }
}

bool SimSerialPorts::WaitReceive(uint16_t base, int64_t deadlineNs) {
  int offset = 0;
  Uart* u = Find(base, offset);
  Sync();
  if (u != nullptr && u->bus) {
    // From event to event of the line (a character complete at either end,
    // chatter due) until the PC has a character or the deadline comes.
    while (!u->dataReady && now_ < deadlineNs) {
      int64_t next = deadlineNs;
      if (const std::optional<int64_t> at = u->bus->NextEventAt(FormatOf(*u)); at && *at < next) next = *at;
      if (!u->heldBack.empty() && u->heldBack.front().first < next) next = u->heldBack.front().first;
      // Moves at least one nanosecond, so an event due at or before now cannot hold the loop in
      // place.
      now_ = std::max(next, now_ + 1);
      Sync();
    }
  } else {
    // With no line to follow, the wait still uses up its time.
    now_ = std::max(now_, deadlineNs);
  }
  FollowWithPlatformClock();
  return u != nullptr && u->dataReady;
}

void SimSerialPorts::FollowWithPlatformClock() {
  // The platform's clock follows the line's, in whole milliseconds.
  Platform& p = ThePlatform();
  // 5,700,000 ns asks for 5 ms; the other 0.7 ms stays in now_, and NowNs keeps it.
  const uint64_t wantMs = static_cast<uint64_t>(now_ / kNsPerMs);
  const uint64_t haveMs = p.MonotonicMs();
  if (wantMs > haveMs) p.SleepMs(static_cast<int>(wantMs - haveMs));
}
