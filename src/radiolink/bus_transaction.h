// The wrapper of every radio command: the "Accessing Serial Bus." status, the
// optional trace line, the exchange, and one bus recovery that brings the
// radio back to the state the link flags describe and repeats the command.
// ReportBusError reports how an operation on the radio ended.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "radiolink/bus_status.h"

// Sends buffer[0 .. d-1] (buffer[0] is set to 0 first) with the header built
// from address, count and opcode. After a read, buffer[0 .. count-2] holds
// the count - 1 memory bytes the reply carried (as far as the buffer
// reaches), and buffer[0 .. count-1] is zero when the read failed; after any
// other command the buffer keeps what was sent. Any failure other than
// BusNoReply, BusCancelled and BusNotIdentified is followed by one recovery
// pass and a repeat of the command; status is that repeat's result. A memory
// write or a key-on is repeated only when the radio's serial number, read
// in the recovery, is one it may have (SerialMayBeThisRadios); otherwise
// the status is BusNotIdentified.
void BusTransaction(BusStatus& status, std::span<uint8_t> buffer, uint16_t address, uint16_t count, uint16_t opcode,
                    uint16_t d);

// Reports the end of an operation with code (LinkReporter::ExchangeEnded);
// a failure on a port whose device cannot be used is reported as that port
// problem instead.
void ReportBusError(uint16_t code);
// When the device behind the radio's port cannot be used: reports its name
// and why (LinkReporter::PortProblem) and returns true. For after a popup,
// which leaves the status line empty.
bool TellRadioPortProblem();

// The text of a bus error code (the second line of "Serial Bus Error:"),
// "" outside 1..9.
std::string_view BusErrorText(uint16_t code);
