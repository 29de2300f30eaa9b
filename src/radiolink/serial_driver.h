// The lowest layer of the radio link: the UART of the radio port, the half-bit
// bus tick, and the character steps a packet exchange is made of (wait for a
// quiet bus, send with a strict echo check, receive the reply with time-outs).
// Every time-out is counted in bus ticks, as the protocol gives it, but waited
// for as one sleep to its deadline that the awaited character ends at once.
// It never shows anything; every failure is a BusStatus for the packet layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <span>

#include "radiolink/bus_status.h"

constexpr uint16_t kCom1UartBase = 0x3F8;
constexpr uint16_t kCom2UartBase = 0x2F8;

// UART register offsets from a base.
constexpr uint16_t kUartData = 0;             // receive / transmit; divisor low with the latch open
constexpr uint16_t kUartInterruptEnable = 1;  // divisor high with the latch open
constexpr uint16_t kUartLineControl = 3;
constexpr uint16_t kUartLineStatus = 5;

constexpr uint8_t kDivisorLatchAccess = 0x80;
constexpr uint8_t kLineStatusDataReady = 0x01;
constexpr uint8_t kLineStatusOverrun = 0x02;
constexpr uint8_t kLineStatusParityError = 0x04;
constexpr uint8_t kLineStatusFramingError = 0x08;
constexpr uint8_t kLineStatusErrors = kLineStatusOverrun | kLineStatusParityError | kLineStatusFramingError;

// Line control values: 8 data bits without parity, and the bus's own 7 data
// bits, even parity, one stop bit.
constexpr uint8_t kLineControl8N1 = 0x03;
constexpr uint8_t kLineControl7E1 = 0x1A;

constexpr uint8_t kReplyLeadByte = 0x1C;
constexpr int kQuietTicks = 28;      // 14 bit times without a character
constexpr int kEchoWaitTicks = 255;
constexpr int kCharWaitTicks = 255;
// Send and receive character buffers; the longest frame is 523 characters.
constexpr size_t kFrameBufferSize = 530;

struct UartState {
  uint16_t Divisor = 0;
  uint8_t LineControl = 0;
  uint8_t InterruptEnable = 0;
};

struct BusTiming {
  uint16_t BusSpeed = 0;        // bits per second
  uint16_t TickCount = 0;       // periods of the 1 193 180 Hz timer clock in one tick
  uint16_t TicksPerSecond = 0;
  uint32_t QuietLimit = 0;      // five seconds of ticks: the bound of the quiet-bus wait
};

constexpr int64_t kNeverHeard = INT64_MIN;

struct SerialDriverState {
  uint16_t RadioUartBase = kCom1UartBase;
  UartState Com1State;     // as found at start, put back at exit
  UartState Com2State;
  UartState WorkingState;  // what the radio port is programmed with
  BusTiming Timing;
  // When the last character was seen on the line (the line's clock), or
  // kNeverHeard: the quiet gap before a request is counted from it.
  int64_t LastHeardNs = kNeverHeard;
};

extern SerialDriverState gSerialDriver;
void ResetSerialDriverState();

// Records both UARTs' settings (turning their interrupts off), then continues
// as SetBusSpeed. Called once at start.
void OpenRadioPort(uint16_t speed, uint8_t lineControl);
// Selects the UART by the configured RadioPort (2 = COM2, anything else COM1)
// and programs its divisor (115200 div speed) and line control.
void SetBusSpeed(uint16_t speed, uint8_t lineControl);
// Puts both UARTs back as OpenRadioPort found them, whichever was used.
void CloseRadioPort();
// The machine's device behind COM1 (com = 1) or COM2 (com = 2), made safe to
// show; "" where the ports are not devices of this machine.
std::string PortDeviceName(int com);
// Why it cannot be used, in a few words; "" while it works or is untried.
std::string PortDeviceCause(int com);
// Binds COM1 or COM2 to the next of the machine's serial devices after the
// one it has (the likely interface box adapters first), for the rest of the
// run; the device now bound, or "" where there is no other to bind.
std::string BindPortToNextDevice(int com);
// Tries the device behind the radio's configured port before the first
// exchange: false when it cannot be used (RadioPortProblem then tells why).
bool RadioPortUsable();
// When the device behind the radio's port cannot be used: the two status
// lines that name it and say why ("COM1 /dev/ttyUSB0", "is in use by another
// program."), and true.
bool RadioPortProblem(std::string& line1, std::string& line2);
// TickCount, TicksPerSecond and QuietLimit for the current BusSpeed.
void ComputeBusTiming();

// Bracket one packet exchange.
void HookBusTimer();
void UnhookBusTimer();
// How long ticks bus ticks last at the current speed, in nanoseconds.
int64_t BusTicksNs(uint32_t ticks);

// BusOk once 28 ticks have passed without a character since the last one
// seen on the line (or since the wait began, when none was seen before);
// BusBusy when that has not happened within QuietLimit ticks; BusCancelled
// when Esc ended the wait for a busy bus (link_cancel.h).
BusStatus WaitBusQuiet();
// Waits for a quiet bus, then sends each character and reads its echo back
// (within 255 ticks) before the next one. BusBusy, BusCancelled (nothing
// sent), BusNoEcho, BusCollision or BusOk.
BusStatus SendFrame(std::span<const uint8_t> chars);
// Receives one reply: the lead byte within TicksPerSecond - 1 ticks, each
// further character within 254 ticks of the one before, the header, then as
// many characters as its count byte says. received tells how many characters
// are in chars (also after a failure). BusNoReply, BusCharTimeout,
// BusParityError, BusCollision or BusOk; a reply that would not fit in chars
// ends with BusCollision.
BusStatus ReceiveReply(std::span<uint8_t> chars, size_t& received);
// Receives n more characters into chars[received ..], counting them in
// received; used by ReceiveReply. BusCharTimeout, BusParityError, BusCollision
// or BusOk.
BusStatus ReceiveChars(std::span<uint8_t> chars, size_t& received, size_t n);
