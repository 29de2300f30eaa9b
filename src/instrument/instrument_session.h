// A test set spoken to in SCPI over any link, by its definition: settings
// with SYST:ERR? read after each, queries whose answers are numbers checked
// as numbers. The first fault ends the session: nothing more is sent, so
// that the caller makes the radio safe at once.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "instrument/instrument_definition.h"
#include "instrument/instrument_link.h"

enum class InstrumentFault {
  None,
  TimedOut,      // no answer before the command's deadline
  Disconnected,  // the connection dropped
  Garbage,       // an answer that is not what was asked for
  ErrorQueued,   // the test set's error queue holds an error
  Unknown,       // *IDN? matched no instrument definition
  NotSupported,  // the definition has no command for this
};

// What the first fault was, with what it needs to be told
// (ui/instrument_words.* gives the words).
enum class FaultCause {
  None,
  NoAnswer,            // nothing came back to command within timeoutMs
  Dropped,             // the connection dropped
  ErrorQueueAnswer,    // the error query answered answer, no SCPI error
  ErrorAfterCommand,   // after command the error queue holds answer
  ErrorAfterReadings,  // after a run of readings the error queue holds answer
  NoDefinition,        // *IDN? answered answer, which no definition matches
  NotIdentified,       // a setting or reading asked for before *IDN? matched
  NoSetting,           // the definition has no command for the setting
  NotAReading,         // command answered answer, no reading of its kind
};

struct InstrumentProblem {
  InstrumentFault fault = InstrumentFault::None;
  FaultCause cause = FaultCause::None;
  std::string command;  // as sent
  std::string answer;   // as it came back, cut at kMaxAnswerBytes
  int timeoutMs = 0;
};

// What a number is a reading of, and so which unit suffixes it may carry
// (in any case): Hertz HZ KHZ MHZ GHZ, Watts W MW, Dbm DBM, Volts V MV.
enum class ScpiUnit { Hertz, Watts, Dbm, Volts };

// Parses an SCPI numeric answer (NR1, NR2 or NR3, an optional unit suffix
// of its kind, spaces around) into the unit's base (Hz, W, dBm, V); false
// for anything else: a unit of another kind, SCPI's not-a-number 9.91E37,
// infinities, text.
bool ParseScpiNumber(std::string_view text, ScpiUnit unit, double& value);
// Parses an SYST:ERR? answer, <code>,"<text>" (the code NR1 with its sign,
// the text quoted or not); false when it is not of that form.
bool ParseScpiError(std::string_view text, long& code);
// The setting text with {hz}, {dbm} or {volts} replaced by value.
std::string FillSetting(const std::string& setting, double value);

// What the session has told the test set that must not outlive the
// program (the generator on, the supply away from the voltage found) is
// kept with the guardian before it goes out, with the commands that put it
// back, and forgotten once they have been taken.
class InstrumentSession {
 public:
  InstrumentSession(InstrumentLink& link, int timeoutMs) : link_(link), timeoutMs_(timeoutMs) {}
  // Puts back whatever is left (LeaveSafe): the link must outlive the session.
  ~InstrumentSession();
  InstrumentSession(const InstrumentSession&) = delete;
  InstrumentSession& operator=(const InstrumentSession&) = delete;

  // *IDN? and the definition it matches; true when one matched. The session
  // refers to that entry: definitions must outlive it.
  bool Identify(const std::vector<InstrumentDefinition>& definitions);
  const std::string& Identity() const { return identity_; }
  const InstrumentDefinition* Definition() const { return definition_; }

  bool SetReceiverFrequency(double hz) { return Set(definition_->receiverFrequency, hz); }
  bool SetDeviationFilter();
  bool SetGeneratorFrequency(double hz) { return Set(definition_->generatorFrequency, hz); }
  bool SetGeneratorLevel(double dbm) { return Set(definition_->generatorLevel, dbm); }
  bool SetGenerator(bool on);
  bool HasSupply() const { return definition_ && !definition_->supplyVoltage.empty(); }
  bool SetSupplyVoltage(double volts);
  // The supply's voltage setting; false (NotSupported, the session going
  // on) where the definition has no query for it.
  bool ReadSupplyVoltage(double& volts);
  // Readings in Hz (deviation, frequency error) and W (power).
  // A reading outside what the quantity can be (a negative or impossibly
  // large deviation or power) is garbage, as a word would be.
  bool ReadDeviation(double& hz);
  bool ReadFrequencyError(double& hz);
  bool ReadPower(double& watts);
  // SYST:ERR? now (after a run of readings): true when the queue is empty.
  bool CheckErrors() { return CheckErrorQueue(nullptr); }

  // Puts back what the session has left on (the generator off first, then
  // the supply as found), after a fault too unless the connection dropped:
  // each command within a deadline of at most kLeaveTimeoutMs, and believed
  // taken only when the error queue then answers. True when nothing is
  // left to put back; what is left stays with the guardian, which tries
  // again once the program has gone.
  bool LeaveSafe();
  bool LeftSafe() const { return generatorBack_.empty() && supplyBack_.empty(); }
  static constexpr int kLeaveTimeoutMs = 1000;

  InstrumentFault Fault() const { return problem_.fault; }
  // The first fault and what it needs to be told.
  const InstrumentProblem& Problem() const { return problem_; }

 private:
  bool Set(const std::string& setting, double value);
  // A reading in unit, believed only from low to high.
  bool Query(const std::string& query, ScpiUnit unit, double low, double high, double& value);
  bool Exchange(const std::string& command, std::string* answer);
  // after: the command the queue is read after, or nullptr after readings.
  bool CheckErrorQueue(const std::string* after);
  bool Failed(InstrumentFault fault, FaultCause cause, const std::string& command = "",
              const std::string& answer = "");
  // Tells the guardian what puts the test set back now.
  void KeepWhatPutsBack() const;
  // command sent outside the session's fault, and the error queue's answer
  // in SCPI's form after it, each within the leaving deadline.
  bool SentAndTaken(const std::string& command);

  InstrumentLink& link_;
  int timeoutMs_;
  std::string identity_;
  const InstrumentDefinition* definition_ = nullptr;
  InstrumentProblem problem_;
  // The commands that put back what must not outlive the program; empty
  // when nothing needs it.
  std::string generatorBack_, supplyBack_;
  std::optional<double> supplyFound_;
};

// Bytes from the test set as the technician may see them: printable ASCII
// kept, anything else as '.', at most 60 characters.
std::string PrintableAnswer(std::string_view answer);
