// The blocks of radio memory the program knows, each followed by its
// checksum byte (the two's complement of the 8-bit sum of the block), and
// whether the radio's copy matches it. Identification checks them all, so
// that a radio left apart by a programming cut short is found the next time
// it is connected.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The bytes and the checksum byte after them add up to 0.
bool BlockMatchesChecksum(std::span<const uint8_t> block, uint8_t checksum);

// Where the radio keeps its second alignment block: the word at 0xB691, and
// 34, 31 or 29 bytes by the version byte (above 0x10: 34) and the model byte
// (0x2B: 31). Kept in gRadioReadout. False on a bus error.
bool ReadSecondBlockPlace(uint16_t& address, int& length);

// A block as it was read whole: its bytes, then its checksum byte.
struct CheckedBlock {
  uint16_t address = 0;
  std::vector<uint8_t> bytes;
};

// Checks the identity, low-port alignment, band-limit and second alignment
// blocks against their checksum bytes (at 9600 bits per second when
// allowed; the caller resets the radio afterwards), each block added to
// read whole with its checksum byte. identity is the identity block as
// just read (its 42 bytes; empty when not at hand): then only its checksum
// byte is read, and the second block's place is taken from the bytes read
// rather than asked again. Returns the names of those that do not match,
// separated by ", "; "" when all that could be read match.
std::string CheckRadioBlocks(std::span<const uint8_t> identity, std::vector<CheckedBlock>& read);

// Tells which blocks do not match their checksums (one question, which the
// technician answers by going on); nothing for "".
void TellBlocksApart(const std::string& names);

// The status line of a screen whose block does not match its checksum.
void TellBlockApart();
// Before the first write over a block that does not match its checksum: the
// technician is asked. True to write over it; otherwise nothing was written,
// and that is told.
bool ConfirmWriteOverApartBlock();
