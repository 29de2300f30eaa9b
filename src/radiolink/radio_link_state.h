// The program-wide state of the radio link: the status every radio operation
// leaves for its caller, the two byte buffers of the commands, and the link
// flags that say what the radio has been told since the last reset.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "radiolink/bus_status.h"

constexpr size_t kBusBufferSize = 302;
constexpr size_t kBlockBufferSize = 261;

struct RadioLinkState {
  // Every command sets it to BusOk first and leaves its final status here.
  BusStatus BusStatusVariable = BusOk;
  // The single-byte commands' buffer, also the identity read's destination.
  std::array<uint8_t, kBusBufferSize> BusBuffer{};
  // The block commands' buffer.
  std::array<uint8_t, kBlockBufferSize> BlockBuffer{};

  // Link flags. HighSpeedAllowed, BusTrace and TuneActive are settings of the
  // menus; the link reads them, SendReset clears TuneActive, and the link
  // clears HighSpeedAllowed itself when the serial adapter is too slow for 9600.
  bool HighSpeedAllowed = true;
  bool BusTrace = false;
  bool HighSpeedActive = false;  // the radio was told to use 9600 bits per second
  bool StopSent = false;
  bool TuneActive = false;
  bool RxTestActive = false;     // a test channel is set up in the radio
  // The radio was told something only a reset undoes (stop, 9600, tune, a
  // test channel) and no reset has gone through since: unlike the flags,
  // which SendReset clears before it is sent, this stays until the radio
  // answers the reset, so the guardian and the program's end owe it one.
  bool ResetOwed = false;
  // A radio on the line has replied (a character after a request, even a
  // damaged one) since the program began: the guardian does not give up on
  // it at a few lost replies.
  bool RadioReplied = false;
  // A command's exchange (its attempts and bus recovery) is under way: a
  // program that dies now may leave a request the radio heard unanswered.
  bool ExchangeUnderWay = false;

  // The user has been told that the adapter keeps the radio at 1200.
  bool SlowAdapterReported = false;

  // Exchanges that ended in failure after all their attempts, ever: a radio
  // screen asks the radio who it is again after one.
  uint32_t FailedExchanges = 0;
  // Exchanges that went through, ever: a radio answered since a moment.
  uint32_t AnsweredExchanges = 0;
  // Times an exchange began a second or more after the one before ended, ever:
  // long enough to put another radio in the radio's place on the line with no
  // exchange failing, so a radio screen reads who the radio is again before a
  // write that follows one. LastExchangeEndNs is on the line's clock, 0 before any.
  uint32_t IdleSpells = 0;
  int64_t LastExchangeEndNs = 0;
  // A radio screen found that its radio no longer answers: until an exchange
  // goes through, each makes one attempt and no recovery follows, so that
  // leaving the screen does not wait.
  bool RadioAbsent = false;
  // A key command went out since the last de-key that went through.
  bool KeyCommandSent = false;
  // The radio port's device openings as last seen (DeviceOpenings), and
  // whether the device was opened again since the radio on it was last
  // identified: until the radio's identity is read again (the
  // identification, or a radio screen's check of its serial number, clears
  // it) no memory write or key-on goes out.
  uint32_t DeviceOpenings = 0;
  bool DeviceReopened = false;
  // The serial numbers the radio on the line may answer with: the one last
  // read and found to be the radio identified, and one being programmed
  // into it (a write cut short leaves it there). Empty while none is known.
  std::array<uint8_t, 10> KnownSerial{};
  std::array<uint8_t, 10> SerialBeingWritten{};
  bool SerialKnown = false;
  bool SerialBeingWrittenSet = false;
};

extern RadioLinkState gRadioLink;
// The radio's serial number (ten bytes) read and found to be the one
// identified, or being programmed into it.
void NoteKnownSerial(std::span<const uint8_t> serial);
void NoteSerialBeingWritten(std::span<const uint8_t> serial);
// True when no serial number is known yet, or serial is one of those noted.
bool SerialMayBeThisRadios(std::span<const uint8_t> serial);
// The same variable under the name callers test after every radio operation.
extern BusStatus& gBusStatusVariable;
// A sequence of exchanges whose first failure decides puts that failure back
// as the status left, after a later exchange went through.
void RestoreBusStatus(BusStatus status);
void ResetRadioLinkState();
