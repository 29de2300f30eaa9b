// Reading the radio's identity: its serial number and model, the version of
// its software, and the whole identification that comes before the radio
// information and alignment menus.
#pragma once

#include "base/text.h"

// The radio's ten-character serial number (after the low speed and the stop
// command). Bus errors are in gBusStatusVariable and on the status line.
void ReadSerialText(Text<17>& result);
// The radio's model number from the model definition file: ten blanks for a
// radio whose model code is erased (byte 11 = 0xFF), "INVALID" for one the
// file does not know, and empty when the identity could not be read (the
// model found before is then kept). Sets RadioModelCode. False when the
// technician gave up at the model definition file's disk prompt.
bool ReadModelText(Text<17>& result);
// True unless the radio's software version (high four bits of 0xB60D) is
// 1, 2 or 3.
bool IsUnsupportedVersion();

// How an identification ended.
enum class IdentifyOutcome {
  Identified,              // model, serial number, test frequencies and pointers read
  IdentifiedSerialBlank,   // the same; the radio's serial number is blank
  DiskRefused,             // given up at the model definition file's disk prompt
  NotConnected,            // no radio answered, or its port cannot be used
  ModelErased,             // the radio's model code is erased
  ModelErasedSerialBlank,  // that, and the serial number blank too: nothing is told
  ModelNotSupported,       // the model definition file does not know the radio
  VersionNotSupported,     // the radio's software version is not served
  VersionUnread,           // the version could not be read (the bus error is told)
  PointersUnread,          // the pointers the screens write through could not be read
};
// Whether the menus and screens may go on with the radio.
constexpr bool IdentifiedToGoOn(IdentifyOutcome o) {
  return o == IdentifyOutcome::Identified || o == IdentifyOutcome::IdentifiedSerialBlank;
}

// Identifies the radio: reads model, serial number and test-frequency set,
// the pointer block, and shows the model line. Every problem is told in one
// question (answered by going on) or, when a bus error or the port was told
// already, in none; the caller goes on only when IdentifiedToGoOn.
IdentifyOutcome IdentifyRadio();

// Puts identification's own state (why the last model was not found) to its
// start values.
void ResetIdentificationState();
