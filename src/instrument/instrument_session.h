// A test set spoken to in SCPI over any link, by its definition: settings
// with SYST:ERR? read after each, queries whose answers are numbers checked
// as numbers. The first fault ends the session: nothing more is sent, so
// that the caller makes the radio safe at once.
#pragma once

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

// Parses an SCPI numeric answer (NR1, NR2 or NR3, an optional unit suffix
// among HZ KHZ MHZ GHZ W MW DBM V MV, spaces around); false for anything
// else, for SCPI's not-a-number 9.91E37 and for infinities.
bool ParseScpiNumber(std::string_view text, double& value);
// The setting text with {hz}, {dbm} or {volts} replaced by value.
std::string FillSetting(const std::string& setting, double value);

class InstrumentSession {
 public:
  InstrumentSession(InstrumentLink& link, int timeoutMs) : link_(link), timeoutMs_(timeoutMs) {}

  // *IDN? and the definition it matches; true when one matched. The session
  // refers to that entry: definitions must outlive it.
  bool Identify(const std::vector<InstrumentDefinition>& definitions);
  const std::string& Identity() const { return identity_; }
  const InstrumentDefinition* Definition() const { return definition_; }

  bool SetReceiverFrequency(double hz) { return Set(definition_->receiverFrequency, hz); }
  bool SetDeviationFilter();
  bool SetGeneratorFrequency(double hz) { return Set(definition_->generatorFrequency, hz); }
  bool SetGeneratorLevel(double dbm) { return Set(definition_->generatorLevel, dbm); }
  bool SetGenerator(bool on) { return Set(on ? definition_->generatorOn : definition_->generatorOff, 0); }
  bool HasSupply() const { return definition_ && !definition_->supplyVoltage.empty(); }
  bool SetSupplyVoltage(double volts) { return Set(definition_->supplyVoltage, volts); }
  // Readings in Hz (deviation, frequency error) and W (power).
  bool ReadDeviation(double& hz) { return Query(definition_->fmDeviation, hz); }
  bool ReadFrequencyError(double& hz) { return Query(definition_->frequencyError, hz); }
  bool ReadPower(double& watts);
  // SYST:ERR? now (after a run of readings): true when the queue is empty.
  bool CheckErrors() { return CheckErrorQueue("the readings"); }

  InstrumentFault Fault() const { return fault_; }
  // The fault in a few words ("no answer to MEAS:AFR:FM? in 3000 ms").
  const std::string& FaultText() const { return faultText_; }

 private:
  bool Set(const std::string& setting, double value);
  bool Query(const std::string& query, double& value);
  bool Exchange(const std::string& command, std::string* answer);
  bool CheckErrorQueue(const std::string& after);
  bool Failed(InstrumentFault fault, const std::string& text);

  InstrumentLink& link_;
  int timeoutMs_;
  std::string identity_;
  const InstrumentDefinition* definition_ = nullptr;
  InstrumentFault fault_ = InstrumentFault::None;
  std::string faultText_;
};

// Bytes from the test set as the technician may see them: printable ASCII
// kept, anything else as '.', at most 60 characters.
std::string PrintableAnswer(std::string_view answer);
