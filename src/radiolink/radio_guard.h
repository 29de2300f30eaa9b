// What the guardian must know to leave the radio safe should the program die
// now, and what it then does. The radio link keeps it (through the
// platform's Guardian) before and after every exchange and wherever it
// changes in between: the port and speed, what the radio has been told, the
// serial numbers of the radio identified, the block write that is open and
// how it is settled, and the service record's visit and keying.
//
// In the guardian, once the program is gone, MakeRadioSafeAfterProgram
// reads the radio's serial number first (at either speed) and sends nothing
// more to a radio that does not answer. The radio identified is de-keyed,
// its open write settled (or, during an automatic search, the block as
// found put back), and it is reset; the record has the keying closed
// and the settling write. Another radio on the line is only de-keyed and
// reset, as the program's own end would: its memory is never written.
#pragma once

#include <cstdint>
#include <span>

// A write to the block at address is about to begin: before is what the
// radio held (read whole) and written what goes out, both with the block's
// checksum byte last. Until GuardedWriteSettled the guardian, should the
// program die, finds the block as the radio then holds it: one that matches
// its checksum is left alone, and one that does not gets before
// (settleToBefore) or written programmed whole and read back.
void GuardedWriteBegins(uint16_t address, std::span<const uint8_t> before, std::span<const uint8_t> written,
                        bool settleToBefore);
// The block matches its checksum again (the write, or its settling, was
// verified).
void GuardedWriteSettled();
// A write began and was not settled: its screen was left (or the program
// is ending) with the radio gone, or another radio on the line.
bool WriteLeftOpen();
// Settles a write left open on the radio it went to, once that radio
// answers again (its serial number read at either speed): a block found
// whole is left alone, one apart gets the image written whole and read
// back. Another radio, or none, hears nothing more than the serial read.
void SettleWriteLeftOpen();

// The radio on the line is known by this serial number, just read from it,
// where no identification made it known (a restore from the command line):
// a write left open is settled on a radio that answers with it. Forgotten
// by ResetRadioGuardState.
void GuardedRadioIs(std::span<const uint8_t> serial);

// An automatic search of the block at address begins: found is the block
// as the radio held it (read whole and matching its checksum), its
// checksum byte last. Every value the search programs is a trial, never
// meant to stay: until GuardedSearchEnded, should the program die, the
// guardian finds the block as the radio then holds it and, unless that is
// found, programs found back whole and reads it back.
void GuardedSearchBegins(uint16_t address, std::span<const uint8_t> found);
// The search left the block as it means it to stay (a value it passed
// with, or found put back).
void GuardedSearchEnded();

// Keeps the state now with the guardian.
void KeepRadioGuardState();
// The guardian's rescue: state as the program last kept it (anything else,
// or nothing, does nothing). Runs on a platform whose serial ports hold the
// program's devices and whose end request is made (so that no delay waits
// and nothing keys the transmitter).
void MakeRadioSafeAfterProgram(std::span<const uint8_t> state);
void ResetRadioGuardState();
