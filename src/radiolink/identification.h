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
// model found before is then kept). Sets RadioModelCode.
void ReadModelText(Text<17>& result);
// True unless the radio's software version (high four bits of 0xB60D) is
// 1, 2 or 3.
bool IsUnsupportedVersion();

// Identifies the radio: reads model, serial number and test-frequency set,
// the pointer block, and shows the model line. Every problem is told in one
// popup (continue only) and leaves KeyF10 in CurrentKey, which tells the
// caller not to go on. A radio with a blank serial number gives true (and
// goes on when its model is known); otherwise false.
bool IdentifyRadio();

// Puts identification's own state (why the last model was not found) to its
// start values.
void ResetIdentificationState();
