// How the radio link tells the technician what happens on the bus, and asks
// what it cannot decide itself. The link sits below the screens: it reports
// events, each saying what happened on the link, and asks questions that
// return an answer; the layer above decides how to show them (ui/ on the
// status and prompt lines and in popup boxes, vxlink on stderr) and who
// answers (the technician at the keyboard, vxlink from its options).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "radiolink/bus_status.h"
#include "radiolink/radio_link_state.h"

// What the link tells with no more to say than that it happened.
enum class LinkNotice {
  HighSpeedRefused,              // the serial adapter is too slow for 9600: the radio stays at 1200
  NoTestFrequency,               // keying refused: the model has no test frequency
  RefusedWhileKeyed,             // a key refused while the transmitter is keyed
  BlockApart,                    // the screen's block fails its checksum
  NothingWrittenOverApartBlock,  // the technician declined to write over it
  RadioNotIdentified,            // a write refused: the radio is not the one identified
  RadioNotAnswering,             // a write refused: the radio does not answer
  RadioRestarted,                // the radio restarted: its block put back, nothing more written
  PointerPastEnd,                // a write refused: the radio's pointer leads past FFFF
  PointerIntoBlock,              // a write refused: the pointer leads into a checksummed block
  ControlBlockUnusable,          // a write refused: the control block's pointers are not usable
};
constexpr int kLinkNoticeCount = static_cast<int>(LinkNotice::ControlBlockUnusable) + 1;

// What the link asks; each waits for its answer.
struct Question {
  enum Kind {
    RadioNotConnected,    // no radio answered the identification, or its pointers could not be read
    CodeplugError,        // the radio's model code is erased
    ModelNotSupported,    // the model definition file does not know the radio
    VersionNotSupported,  // the radio's software version is not served
    WriteFailed,          // a block write did not go through
    BlocksApart,          // blocks (their names) fail their checksums
    WriteOverApartBlock,  // write over a block that fails its checksum? Continue or quit.
    RadioGone,            // the screen is left without knowing what the radio holds
    OtherRadio,           // another radio is on the line: nothing written
    BlockLeftApart,       // a write of block to radio was left unfinished; archive holds it as read
  };
  Kind kind;
  std::string blocks = {};   // BlocksApart: the names, ", " between; BlockLeftApart: the block
  std::string radio = {};    // BlockLeftApart: the radio's serial number ("" when not known)
  std::string archive = {};  // BlockLeftApart: the archive's file name ("" when none)
};

// Continue is the only answer to a question that does not offer to quit.
enum class Answer { Continue, Quit };

// True for the questions that may be answered Quit.
constexpr bool OffersQuit(Question::Kind kind) { return kind == Question::WriteOverApartBlock; }

class LinkReporter {
 public:
  virtual ~LinkReporter() = default;
  // An exchange with the radio begins.
  virtual void ExchangeStarted() = 0;
  // With the bus trace on: an exchange with opcode begins, on link's flags.
  virtual void ExchangeTraced(uint16_t opcode, const RadioLinkState& link) = 0;
  // An operation on the radio ended with status; BusOk clears what an
  // earlier one told.
  virtual void ExchangeEnded(BusStatus status) = 0;
  // The radio's port cannot be used: the port and device, and why.
  virtual void PortProblem(const std::string& device, const std::string& cause) = 0;
  // An exchange failed and the link is put back as the radio was told
  // (speed, stop, tune, receive test) before it is tried once more.
  virtual void BusRecoveryBegun() = 0;
  virtual void BusRecoveryEnded() = 0;
  // The communications test: whether a radio answered; device names the
  // port and device when the device could not be used ("" otherwise).
  virtual void CommunicationsTested(bool answered, const std::string& device) = 0;
  virtual void Notice(LinkNotice notice) = 0;
  // Identification begins: whatever was pending for the radio before is
  // forgotten.
  virtual void IdentificationBegun() = 0;
  // A radio was identified: its description and model number are known.
  virtual void RadioIdentified() = 0;
  // After "Model NOT Supported.": why, in two lines (the file that could not
  // be used, the program that serves the radio, or the code not found).
  virtual void ModelNotFound(const std::string& why1, const std::string& why2) = 0;
  // The screen's transmitter was keyed or de-keyed on the test frequency
  // (none when it is not known).
  virtual void TransmitterKeyed(std::optional<double> mhz) = 0;
  virtual void TransmitterDekeyed(std::optional<double> mhz) = 0;
  // Asks question and waits for the answer; on the way out of the program
  // nobody answers, and the answer is Quit.
  virtual Answer Ask(const Question& question) = 0;
};

// The reporter in use; one that tells nothing until one is installed, and
// answers every question with its safe answer (Quit where it is offered).
LinkReporter& LinkReport();
// Installs reporter (nullptr: the silent one again); returns the one before.
LinkReporter* SetLinkReporter(LinkReporter* reporter);
