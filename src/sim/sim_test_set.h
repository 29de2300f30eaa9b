// A simulated RF test set on the bench, coupled to its radio as by a cable:
// it answers SCPI lines in one of two dialects (the HP 8920 family's, the
// Viavi 8800 family's), long or short forms in any case, numbers with or
// without units, and keeps an error queue. It can be told to misbehave:
// slow answers, no answer at all, garbage, an error in its queue, a dropped
// connection, a reading that drifts.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "sim/bench_physics.h"

enum class TestSetDialect { Hp8920, Viavi8800 };

// SupplyStuck: the supply's output stays where it was while its setting
// (and its answer to a query) follows what it is told. HalfAnswer: each
// answer stops half-way, its line never ended.
enum class TestSetFault {
  None, SlowAnswers, Timeout, Garbage, QueueError, DropConnection, Drift, SupplyStuck, HalfAnswer
};

struct TestSetFaults {
  TestSetFault kind = TestSetFault::None;
  // The fault begins with this measurement query (1 = the first), or with
  // this setting (1 = the first) when fromSetting is not 0, and lasts from
  // there on: every answer late, none at all, or garbage.
  int fromReading = 1;
  int fromSetting = 0;
  int slowMs = 1500;
  double driftHzPerReading = 100;
  // What the test set says instead of each answer once garbage begins.
  std::string garbage = "\x1b[2J#!\x07garbage";
};

// What the test set does with one line.
struct TestSetReply {
  std::optional<std::string> answer;  // a line to send back (without its line end)
  int delayMs = 0;                    // how long before the answer comes
  bool drop = false;                  // the connection closes instead
  bool unended = false;               // the answer goes without its line end
};

class SimTestSet {
 public:
  SimTestSet(TestSetDialect dialect, BenchPhysics& physics, std::function<CableState()> cable)
      : dialect_(dialect), physics_(physics), cable_(std::move(cable)) {}

  TestSetFaults& Faults() { return faults_; }
  TestSetReply Handle(const std::string& line);

  // What the test set was told, for tests and the log.
  double ReceiverFrequencyHz() const { return receiverHz_; }
  double GeneratorFrequencyHz() const { return generatorHz_; }
  double GeneratorLevelDbm() const { return generatorDbm_; }
  bool GeneratorOn() const { return generatorOn_; }
  double SupplyVolts() const { return supplyVolts_; }
  // The volts at the supply's terminals, which feed the radio's battery
  // input; nothing for a dialect without a supply.
  std::optional<double> SupplyOutputVolts() const;
  int Readings() const { return readings_; }
  int Settings() const { return settings_; }
  bool Dropped() const { return dropped_; }
  // The fault has begun (with the line just handled, or before).
  bool Faulting() const { return faulting_; }

 private:
  struct Outcome;
  Outcome Execute(const std::string& header, const std::string& argument, bool query);
  std::optional<std::string> Measure(int what);

  TestSetDialect dialect_;
  BenchPhysics& physics_;
  std::function<CableState()> cable_;
  TestSetFaults faults_;
  std::deque<std::string> errors_;
  double receiverHz_ = 0, generatorHz_ = 0, generatorDbm_ = -120, supplyVolts_ = 9.6, stuckVolts_ = 9.6;
  bool generatorOn_ = false;
  std::string filter1_, filter2_;
  int readings_ = 0, settings_ = 0;
  bool dropped_ = false;
  bool faulting_ = false;
};

// Splits a header into its nodes and tells whether each matches a
// mnemonic in SCPI's way: the upper-case short form or the whole long
// form, either in any case ("RFAN", "rfanalyzer" for "RFANalyzer").
bool MatchesMnemonic(const std::string& node, const char* mnemonic);
