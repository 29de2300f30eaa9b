// A serial device's problem in the configured language: the few words that
// follow the device's name on the status line and in PC CONFIG, and the whole
// sentence for the terminal, with what to do about it.
#pragma once

#include <string>

#include "platform/serial_ports.h"

// "is in use by another program.", as PC codes, at most 37 characters (a
// character in the last cell of the status line would scroll it); "" when
// the cause is None.
std::string SerialCauseWords(const SerialProblem& problem);
// The sentence in UTF-8 for the terminal, naming the device, e.g. "cannot
// open /dev/ttyUSB0: permission denied. Add your user to the group dialout
// (...), then log in again."; "" when the cause is None. Control bytes of the
// path show as '?'.
std::string SerialProblemSentence(const SerialProblem& problem);
// The same after the port's name, "COM1: ...".
std::string SerialProblemLine(int com, const SerialProblem& problem);
