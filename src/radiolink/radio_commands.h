// The radio commands the screens use: bus speed on both sides, stop and
// reset, single bytes and blocks of radio memory, and the fixed sequences
// that open and close the link for a screen. Every operation sets
// gBusStatusVariable to BusOk first and leaves its final status there; those
// that talk to the radio also return it, for the callers that test it at
// once. Those that report show it on the status line (ReportBusError).
#pragma once

#include <cstdint>
#include <span>

#include "radiolink/bus_status.h"

// The stop command; sets StopSent. Reports.
[[nodiscard]] BusStatus SendStop();
// The reset command, without status message, trace line or recovery; clears
// HighSpeedActive, StopSent, TuneActive and RxTestActive. Reports.
[[nodiscard]] BusStatus SendReset();
// The computer's side at 1200 bits per second, 7E1. Reports status 0.
void UseLowSpeed();
// The computer's side at 9600 bits per second, 7E1, when the radio was told
// to switch (HighSpeedActive); otherwise it stays at 1200 with the radio.
// Reports status 0.
void UseHighSpeed();
// Tells the radio to use 1200 bits per second; clears HighSpeedActive. Reports.
[[nodiscard]] BusStatus RadioLowSpeed();
// Tells the radio to use 9600 bits per second and sets HighSpeedActive, only
// when HighSpeedAllowed; otherwise sends nothing and shows nothing. A serial
// adapter whose echo comes back too late for 9600 clears HighSpeedAllowed
// here, and the user is told once.
[[nodiscard]] BusStatus RadioHighSpeed();

// One byte of radio memory into result (0 when the read failed). Reports.
[[nodiscard]] BusStatus ReadRadioByte(uint8_t& result, uint16_t address);
// One byte into radio memory with the "Y" command, or the "X" command.
// Report.
[[nodiscard]] BusStatus WriteRadioByte(uint8_t value, uint16_t address);
[[nodiscard]] BusStatus WriteRadioByteX(uint8_t value, uint16_t address);

// length bytes (at most the destination's size) from address on, in chunks
// of 16, reporting after each. A failed chunk does not stop the read and
// leaves its part of destination as it was; the status left is then the
// first failure's, which stays on the status line.
[[nodiscard]] BusStatus ReadRadioBlock(std::span<uint8_t> destination, int16_t length, uint16_t address);
// length bytes (at most the source's size) to address on, in chunks of 16;
// stops at the first failed chunk and shows popup 58 ("Serial Bus Error" /
// "Radio Not Programmed" / "Operation Aborted"). Reports nothing.
[[nodiscard]] BusStatus WriteRadioBlock(std::span<const uint8_t> source, int16_t length, uint16_t address);
// The chunks of WriteRadioBlock without its popup, for a caller that tells
// the outcome itself: the number of bytes that went through before the first
// failed chunk, whose status is left in gBusStatusVariable.
[[nodiscard]] size_t WriteRadioChunks(std::span<const uint8_t> source, uint16_t address);

// SendReset, then UseLowSpeed, with gBusStatusVariable as the caller had it.
void ResetRadio();
// UseLowSpeed, SendStop, SendReset.
[[nodiscard]] BusStatus EndRadioSession();

// Opening sequence of the low-port modulation and radio information screens:
// RadioLowSpeed, UseLowSpeed, SendStop, RadioHighSpeed, UseHighSpeed.
void OpenLinkRadioSpeedFirst();
// Opening sequence of the battery threshold and receive signal strength
// screens: SendStop, UseLowSpeed, RadioLowSpeed, RadioHighSpeed, UseHighSpeed.
void OpenLinkStopFirst();
// Closing sequence of every screen that opened the link: SendReset, UseLowSpeed.
void CloseScreenLink();

// The status texts that tell the user the adapter keeps the radio at 1200.
extern const char* const kSlowAdapterLine1;
extern const char* const kSlowAdapterLine2;
