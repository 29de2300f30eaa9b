// Where the radio keeps its signal-strength reading and how it is tuned to
// the receive test frequency: shared by the signal strength screen and the
// automatic alignment.
#pragma once

#include <cstdint>

// The address of the radio's signal-strength reading (through the control
// block's signal pointer); false when a read fails or the pointer aims
// where it may not.
bool LocateSignalReading(uint16_t& address);

// The receive test frequency by the band byte (435.1 MHz for UHF, else
// 150.1 MHz) in mhz, with its text for the screen, and the channel word n
// of it above the radio's base frequency, in 5 kHz steps. False when the
// reads fail, or (outOfBand, told on the status line with a beep) when the
// frequency lies outside what a channel word can reach.
bool ReceiveTestChannel(uint16_t& n, double& mhz, const char*& label, bool& outOfBand);
