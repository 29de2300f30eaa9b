// Programming one block of radio memory and the checksum byte after it so
// that a failure never leaves the radio worse than it was: the block as read
// is archived before the first write, the checksum goes out only after the
// whole block went through, and both are read back and compared.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "radiolink/radio_screen_visit.h"

// What a radio information screen knows of its block.
struct RadioBlockImage {
  uint16_t Address = 0;
  int Length = 0;
  // The block as the screen works on it; its checksum byte follows it in the radio.
  std::vector<uint8_t> Block;
  // The last read of the whole block went through; only then may it be written back.
  bool ReadOk = false;
  // The radio's checksum byte matched the block as last read; a block that
  // does not is programmed over only once the technician confirmed it.
  bool ChecksumMatches = true;
  bool OverwriteConfirmed = false;
  // A copy of the block as read is kept in an archive file (once per screen visit).
  bool Archived = false;
  // The block as last read in full, which the archive keeps.
  std::vector<uint8_t> AsRead;
  // A programming began and was not verified: the radio may hold part of it.
  bool Unsettled = false;
  // What the radio last held with a matching checksum, as far as we know:
  // the block as read, then each verified programming.
  std::vector<uint8_t> LastGood;
  // The archive file written of the block as read, once it is.
  std::string ArchivePath;
};

// An image of length bytes at address, not yet read.
RadioBlockImage MakeBlockImage(uint16_t address, int length);

// Reads the whole block into image.Block, then its checksum byte, which sets
// ChecksumMatches; ReadOk and AsRead follow the result. Bus errors are on the
// status line. True when both reads went through.
bool ReadBlockImage(RadioBlockImage& image);

// Keeps image.AsRead with the radio's present checksum byte in an archive
// file named by serial, unless this visit already did. False when the
// checksum could not be read (popup 58) or the file not written (status line
// and beep); nothing may then be written to the radio.
bool ArchiveBlockAsRead(RadioBlockImage& image, std::string_view serial);

// Writes block to image.Address, then its checksum byte, then reads both back.
// True only when the radio holds exactly what was sent; a failure is told by
// a popup (a block that did not go through whole gets no checksum, so the
// radio never holds our checksum over a block that does not match it).
bool WriteAndVerifyBlock(RadioBlockImage& image, std::span<const uint8_t> block);

// Before a screen is left after a programming that was not verified: the
// block last known good and its checksum are programmed again (a few tries),
// so the radio is left as it was before that programming. When that fails
// too, a popup says so. True when nothing was pending or it went through.
bool SettleBlockImage(RadioBlockImage& image);

// The screen's open write, for the radio screen visit: the block by name
// while a programming of it is not verified, with its archive's file name.
OpenWrite OpenWriteOf(const RadioBlockImage& image, const char* name);

// Before programming: true when the block as read matched its checksum, or
// the technician confirms in a popup that it is to be programmed over (once
// per screen visit); otherwise the status names vxlink restore.
bool MayProgramOver(RadioBlockImage& image);

// F8 on a screen whose last read failed is refused with a beep; the screen
// reads again at once and tells with this whether that read went through
// (check the values shown, then F8 again) or not.
void ShowReadAgainStatus(bool readOk);
// A programming that was written and read back whole.
void ShowProgrammedStatus();
