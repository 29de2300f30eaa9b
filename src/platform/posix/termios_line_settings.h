// The settings of a serial device that give the character format of a UART
// line control byte: part of the termios serial backend.
#pragma once

#include <termios.h>

#include <cstdint>

// Raw bytes, no flow control, parity and framing errors marked in the data
// (INPCK, PARMRK); data bits, stop bits and parity from lineControl; the
// standard speed nearest to speed bits per second, both ways.
void SetLineSettings(termios& t, uint8_t lineControl, unsigned speed);
