// The radio's pointer block, and the two changes the low-port modulation
// screen makes through it: the modulation flag and the test channel.
#pragma once

#include <cstdint>

// True when length bytes from address on may be written through a pointer
// the radio gave: they do not run past FFFF and touch none of the blocks the
// program knows (identity, low-port alignment and band limits with their
// checksums, 0xB600..0xB693, and the second alignment block with its
// checksum where the radio keeps it). Otherwise tells the technician on the
// status line, beeps, and returns false; nothing may then be written.
bool MayWriteThroughPointer(uint32_t address, int length);
// The same for the second alignment block itself (length bytes and the
// checksum after them), which may lie anywhere outside the other blocks.
bool SecondBlockPlaceUsable(uint16_t address, int length);

// ControlBlock, ChannelPointerSlot, ScratchChannel and AuxPointer from the
// radio. Stops at the first bus error and returns false; PointersValid tells
// afterwards whether all four are the radio's.
bool ReadRadioPointers();

// Bit 7 of the modulation control byte: mode 0 clears it, 2 sets it, any
// other mode writes the byte as exactly 0x80. Writes nothing, and returns
// false, without valid pointers, when a read it depends on failed or when
// the byte lies in a block (MayWriteThroughPointer); also false when the
// write failed.
bool SetModulationFlag(int mode);

// Copies channel's frequency word into the scratch channel record and makes
// the radio use that record. kind 0, 1 or 2 marks the receive test as active
// for the bus recovery. Writes nothing without valid pointers or when the
// channel word could not be read, and stops at the first failed write, so
// that the radio is never pointed at a half-written record. True when the
// radio uses the scratch channel.
bool SetTestChannel(uint8_t kind, int channel);

// The scratch channel filled with the frequency word n and put in use, in
// the write order both test-channel setups share. Writes nothing when the
// scratch record or the channel pointer slot lies in a block
// (MayWriteThroughPointer); stops at the first failed write; true when all
// went through.
bool UseScratchChannel(uint16_t n);
