// The radio's pointer block, and the two changes the low-port modulation
// screen makes through it: the modulation flag and the test channel.
#pragma once

#include <cstdint>

// True when length bytes from address on may be written through a pointer
// the radio gave: they do not run past FFFF and touch none of the places the
// program knows (the identity, low-port alignment and band-limit blocks with
// their checksums, 0xB600..0xB693; the second alignment block with its
// checksum where the radio keeps it; the control block pointer at 0xFF95 and
// the pointer words of the control block). Otherwise tells the technician on
// the status line, beeps, and returns false; nothing may then be written.
bool MayWriteThroughPointer(uint32_t address, int length);
// The address offset bytes past a pointer the radio gave, counted in full
// width: true when length bytes from there lie inside the memory map (none
// past FFFF). Otherwise tells as MayWriteThroughPointer does and returns
// false; nothing may then be read or written there.
bool PointerTarget(uint16_t pointer, uint32_t offset, int length, uint16_t& address);
// The word offset bytes past pointer; false when PointerTarget refused it or
// on a bus error.
bool ReadPointerWord(uint16_t pointer, uint32_t offset, uint16_t& word);
// The same for the second alignment block itself (length bytes and the
// checksum after them), which may lie anywhere outside the other blocks.
bool SecondBlockPlaceUsable(uint16_t address, int length);

// ControlBlock, ChannelPointerSlot, ScratchChannel and AuxPointer from the
// radio. Stops at the first bus error and returns false. PointersValid tells
// afterwards whether all four are the radio's and may be used: a control
// block whose pointer words would run past FFFF or lie in a block is not
// followed (its words are not read, and nothing is written through them).
bool ReadRadioPointers();

// Bit 7 of the modulation control byte M + 8: mode 0 clears it, 2 sets it,
// any other mode writes the byte as exactly 0x80. Writes nothing, and
// returns false, without valid pointers (told on the status line), when a
// read it depends on failed, when the modulation control bytes (M to
// M + 0x0A) run past FFFF or when the byte lies in a block
// (MayWriteThroughPointer); also false when the write failed.
bool SetModulationFlag(int mode);

// Copies channel's frequency word into the scratch channel record and makes
// the radio use that record. kind 0, 1 or 2 marks the receive test as active
// for the bus recovery. Writes nothing without valid pointers (told on the
// status line) or when the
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
