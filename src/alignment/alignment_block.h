// The block of radio memory an alignment screen works on, and the rules by
// which it is written back: never from a read that failed, never before the
// block as read is archived, and never a checksum after a value write that
// did not go through.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "radiolink/bus_status.h"
#include "radiolink/radio_screen_visit.h"
#include "ui/message_tables.h"

constexpr int kAlignmentBlockSize = 60;

struct AlignmentState {
  // The block the current alignment screen read (the low-port block, or the
  // first L bytes of the second alignment block).
  std::array<uint8_t, kAlignmentBlockSize> AlignmentBlock{};
};
extern AlignmentState gAlignment;
void ResetAlignmentState();

// Where a screen's block lies in radio memory and what the screen knows of
// what the radio holds.
struct RadioBlock {
  uint16_t Address = 0;
  int Length = 0;      // bytes the checksum covers; the checksum byte follows them
  int ReadLength = 0;  // bytes the screen reads: Length, or Length + 1 with the checksum
  bool ReadWhole = false;
  // The radio's checksum byte matches the block as read; a block that does
  // not is written only once the technician confirmed it.
  bool ChecksumMatches = true;
  bool OverwriteConfirmed = false;
  // The radio's pointer to the block aims into another block: nothing is read or written.
  bool PointerRefused = false;
  bool Archived = false;
  std::string ArchiveName{};  // the archive file's name, once written
  BusStatus LastReadStatus = BusOk;
  // The block as read, and its checksum byte after it.
  std::array<uint8_t, kAlignmentBlockSize + 1> AsRead{};
  // What the radio holds as far as writes were acknowledged, and the bytes
  // whose last write may or may not have arrived.
  std::array<uint8_t, kAlignmentBlockSize + 1> InRadio{};
  std::array<bool, kAlignmentBlockSize + 1> Unsure{};
};

// Reads ReadLength bytes at Address into the start of block in chunks of
// 16, stopping at the first failed chunk (the error stays on the status
// line), then the checksum byte after the block unless ReadLength holds it,
// and sets ChecksumMatches. Returns ReadWhole: true when every byte is the
// radio's, which also starts the block's write record afresh.
bool ReadAlignmentBlock(RadioBlock& radioBlock, std::span<uint8_t> block);

// Where the battery and signal-strength block lies and how long it is, from
// the radio: the word at 0xB691, and 34, 31 or 29 bytes by the version and
// model bytes. False, with radioBlock unchanged, on a bus error, and with
// PointerRefused (told on the status line) when the word aims into another
// block or the block would run past FFFF.
bool LocateSecondBlock(RadioBlock& radioBlock);

// Writes block[offset] to the radio, then the block's checksum (also kept in
// block[Length] when the block holds that byte). Before the first write the
// block as read is archived; bytes whose earlier write failed, or that
// changed since, are written first. Refused with a status message and a
// beep when the block was not read whole or could not be archived, and
// unless the technician confirms it in a popup when the block as read did
// not match its checksum; a failed value write is not followed by the
// checksum. True when all went through.
bool WriteAlignmentByte(RadioBlock& radioBlock, std::span<uint8_t> block, int offset);
// After a WriteAlignmentByte that failed, so that the screen shows what the
// radio holds: the byte at offset back to the radio's value when its write
// was never sent; when it went out unanswered it stays (it is written again
// before the next checksum and on leaving) and the status line says that the
// value shown may not be in the radio.
void TakeBackUnwritten(const RadioBlock& radioBlock, std::span<uint8_t> block, int offset);

// Before a screen is left: when a write may not have reached the radio (a
// value or checksum write that failed), writes those bytes and the checksum
// once more, a few times; when that does not go through, tells the
// technician that the block may not match its checksum. True when nothing
// was pending or it went through.
bool SettleAlignmentBlock(RadioBlock& radioBlock, std::span<uint8_t> block);
// The block by name while a byte of it or its checksum may not be what was
// written, with its archive's file name, for the radio screen visit.
OpenWrite OpenWriteOf(const RadioBlock& radioBlock, const char* name);

// The limit message (12 or 13) of the step StepValue just made, or 0.
StatusNumber LimitReachedStatus();
// Shows that message again once the radio traffic after the step has
// cleared the status line; 0 shows nothing.
void ShowLimitAgain(StatusNumber status);

// Tells that nothing was written because the radio's block could not be
// read (with the bus error's text), and beeps.
void RefuseUnreadBlock(BusStatus why);

// Status line: the alignment write just made and whether the service record
// holds it.
void ShowAlignmentRecorded();
