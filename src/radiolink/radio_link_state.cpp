/*
 * Keeps the link state in one global object and decides whether a serial number matches one of
 * those noted there.
 */
#include "radiolink/radio_link_state.h"

#include <algorithm>

RadioLinkState gRadioLink;
BusStatus& gBusStatusVariable = gRadioLink.BusStatusVariable;

// Assigns into the existing object, so the gBusStatusVariable reference stays bound.
void ResetRadioLinkState() { gRadioLink = RadioLinkState{}; }

void RestoreBusStatus(BusStatus status) { gBusStatusVariable = status; }

namespace {

bool Fill(std::array<uint8_t, 10>& into, std::span<const uint8_t> serial) {
  // A wrong length leaves the old bytes, but the false result clears the caller's flag, so they
  // are not compared.
  if (serial.size() != into.size()) return false;
  std::copy(serial.begin(), serial.end(), into.begin());
  return true;
}

}  // namespace

void NoteKnownSerial(std::span<const uint8_t> serial) { gRadioLink.SerialKnown = Fill(gRadioLink.KnownSerial, serial); }

void NoteSerialBeingWritten(std::span<const uint8_t> serial) {
  gRadioLink.SerialBeingWrittenSet = Fill(gRadioLink.SerialBeingWritten, serial);
}

bool SerialMayBeThisRadios(std::span<const uint8_t> serial) {
  const RadioLinkState& l = gRadioLink;
  if (!l.SerialKnown) return true;
  const auto is = [&serial](const std::array<uint8_t, 10>& known) {
    // Unequal lengths compare as different.
    return std::equal(serial.begin(), serial.end(), known.begin(), known.end());
  };
  return is(l.KnownSerial) || (l.SerialBeingWrittenSet && is(l.SerialBeingWritten));
}
