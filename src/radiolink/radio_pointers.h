// The radio's pointer block, and the two changes the low-port modulation
// screen makes through it: the modulation flag and the test channel.
#pragma once

#include <cstdint>

// ControlBlock, ChannelPointerSlot, ScratchChannel and AuxPointer from the
// radio. Stops at the first bus error and returns false; PointersValid tells
// afterwards whether all four are the radio's.
bool ReadRadioPointers();

// Bit 7 of the modulation control byte: mode 0 clears it, 2 sets it, any
// other mode writes the byte as exactly 0x80. Writes nothing, and returns
// false, without valid pointers or when a read it depends on failed; also
// false when the write failed.
bool SetModulationFlag(int mode);

// Copies channel's frequency word into the scratch channel record and makes
// the radio use that record. kind 0, 1 or 2 marks the receive test as active
// for the bus recovery. Writes nothing without valid pointers or when the
// channel word could not be read, and stops at the first failed write, so
// that the radio is never pointed at a half-written record. True when the
// radio uses the scratch channel.
bool SetTestChannel(uint8_t kind, int channel);

// The scratch channel filled with the frequency word n and put in use, in
// the write order both test-channel setups share. Stops at the first failed
// write; true when all went through.
bool UseScratchChannel(uint16_t n);
