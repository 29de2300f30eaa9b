// What the guardian must know to leave the bench's test set safe should the
// program die while the test set holds something that must not outlive it
// (its generator on, feeding the radio's receiver; its supply away from the
// voltage found): how to reach it, and the commands of its own definition
// that put it back. The session keeps them (through the platform's
// Guardian) from the moment it first tells the test set such a thing until
// it has put it back.
//
// In the guardian, once the program is gone and the radio is safe,
// MakeTestSetSafeAfterProgram opens the test set again and sends those
// commands, each within a short deadline.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "instrument/instrument_address.h"

class SerialPorts;

// The test set just reached at address: remembered, and kept with the
// guardian once something must be put back.
void GuardedTestSetAt(const InstrumentAddress& address);
// What puts the test set back now, in the order it is to be sent (the
// generator off first); empty when nothing does. Kept with the guardian at
// once, before what it undoes goes out; nothing is kept for a test set
// whose address is not known, or for a command that is too long to keep
// whole.
void GuardedTestSetLeaves(const std::vector<std::string>& commands);
// Forgets the address and what was kept.
void ResetTestSetGuard();

// The guardian's rescue of the test set, from the state the program last
// kept (anything else, or nothing, does nothing): the commands sent, each
// within its deadline; false when the test set could not be reached or a
// command not sent. ports serve a serial GPIB adapter.
bool MakeTestSetSafeAfterProgram(std::span<const uint8_t> state, SerialPorts& ports);
