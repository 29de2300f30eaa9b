// Putting an archived block of radio memory back into the radio it was taken
// from: the archive is checked before the radio is touched, what the radio
// holds is archived in turn, and the block and its checksum are read back
// after they are written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/block_archive.h"
#include "radiolink/bus_status.h"

// Checks an archive file's bytes: a whole archive, of a block the program
// archives (the identity, low-port alignment or band-limit block, or a
// second alignment block of 29, 31 or 34 bytes), whose checksum matches its
// block. False with why set otherwise.
bool CheckBlockArchive(const std::vector<uint8_t>& bytes, BlockArchive& archive, ArchiveProblem& why);

enum class RestoreOutcome {
  Restored,        // written, read back and found equal
  AlreadyThere,    // the radio held the archived block and checksum; nothing written
  Refused,         // the archive is not this radio's, or its block is not where this radio keeps it
  NotKept,         // what the radio held could not be archived; nothing written
  LinkFailed,      // the radio did not answer as it should; see the text for what was written
  NotVerified,     // written, but the radio does not hold what was sent
};

struct RestoreReport {
  RestoreOutcome outcome = RestoreOutcome::LinkFailed;
  std::string text;      // one line, in English, for the service record
  std::string shown;     // the same line for the technician, UTF-8 in the configured language
  std::string keptFile;  // the archive of what the radio held before, when one was written
  BusStatus status = BusOk;  // the last exchange's
};

// With the link open and the radio stopped: restores archive (checked by
// CheckBlockArchive) into the radio. A radio with another serial number than
// the archive's header names, or a block that would change the radio's
// serial number, is refused unless forceSerial. The block goes out in chunks of 16 bytes and
// its checksum only after all of them went through.
RestoreReport RestoreArchivedBlock(const BlockArchive& archive, bool forceSerial);
