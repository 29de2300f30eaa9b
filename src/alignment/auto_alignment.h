// The automatic alignments (low port, signal strength, battery thresholds)
// and the bench test. The low port: the radio keyed on its test channel
// through the radio screen visit, the test set measuring, the value stepped
// by a search that uses every measurement, and the value programmed with
// its checksum as the low-port screen programs it. Any fault of the test
// set de-keys at once and puts the value found back; so does a result
// outside tolerance once the plan's caps are reached.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "alignment/value_search.h"
#include "instrument/instrument_session.h"
#include "instrument/test_plan.h"
#include "record/record_store.h"

// What is being aligned.
enum class AlignKind { LowPort, Rssi, Battery };

// One measurement as it is made. Low port: the value, the deviation in kHz
// and its target. Signal strength: the radio's reading, the average so far
// and the generator's level in dBm as the target. Battery: the threshold
// value, its voltage and the plan's voltage.
struct AlignProgress {
  int pass = 0, cap = 0;
  int value = 0;
  double measured = 0;
  double target = 0, tolerance = 0;
  double keyedS = 0;  // keyed time of the alignment so far
  int minimum = 0, maximum = 31;
  AlignKind kind = AlignKind::LowPort;
};

struct BenchTestLine;

// What the alignment tells as it goes; it draws nothing itself.
class AlignmentObserver {
 public:
  virtual ~AlignmentObserver() = default;
  virtual void Measured(const AlignProgress&) {}
  // A stage in a few words ("reading the block", "restoring the value found").
  virtual void Stage(const std::string&) {}
  // Asked between readings: true stops the alignment at once.
  virtual bool StopRequested() { return false; }
  // An alignment of a run of them begins, and one of its rows (each battery
  // threshold is one) is done and recorded.
  virtual void Begun(AlignKind) {}
  virtual void Finished(AlignKind, const AlignmentRow&) {}
  // A line of the bench test, as it is measured.
  virtual void BenchLine(const BenchTestLine&) {}
};

struct AutoAlignRun {
  LowPortPlan plan;
  SearchKind search = SearchKind::Bracketing;
  std::string calibrationDue;
};

// Why an alignment stopped before its end: the signal that asked the
// program to end ("the program was asked to end (SIGTERM)"), or the
// technician.
std::string StopCause();

// Once the radio is safe: the test set put back (InstrumentSession::
// LeaveSafe). False, said at the end of outcome ("...; THE GENERATOR MAY
// STILL BE ON"), when it could not be.
bool PutTestSetBack(InstrumentSession& session, std::string& outcome);
inline constexpr std::string_view kGeneratorLeftOn = "THE GENERATOR MAY STILL BE ON";

// Runs the low-port alignment in a visit of its own; the radio must be
// identified. The row returned is also in the service record.
AlignmentRow AlignLowPort(InstrumentSession& session, const AutoAlignRun& run, AlignmentObserver& observer);

// The receive signal strength: the generator on the receive test
// frequency at the plan's level, the radio tuned there, settled, and its
// reading (averaged over the plan's readings) plus one stored as the
// signal strength screen stores it. The generator is off again however it
// ends; a fault of the test set leaves the setting as found.
AlignmentRow AlignRssi(InstrumentSession& session, const RssiPlan& plan, const std::string& calibrationDue,
                       AlignmentObserver& observer);

// The four battery thresholds, each written with the block's checksum as
// the battery threshold screen writes it. With a programmable supply in
// the test set: each plan voltage applied, the radio's own battery reading
// of it (averaged) stored, and its low-battery warning checked to be off
// the plan's margin above and on below; the supply then back as found.
// Without one: the nearest converter value of each plan voltage, said so
// in the outcome. A write or check that fails puts back the thresholds
// already written. One row per threshold.
std::vector<AlignmentRow> AlignBattery(InstrumentSession& session, const BatteryPlan& plan,
                                       const std::string& calibrationDue, AlignmentObserver& observer);

enum class AlignWhat { LowPort, Rssi, Battery, All };

// What the screen and vxlink align: the low port, then the signal
// strength, then the battery thresholds, as many of them as asked for; once
// one fails or is stopped the rest are not begun. Every row is recorded and
// told to the observer as it ends; all of them are returned.
std::vector<AlignmentRow> AutoAlign(InstrumentSession& session, const TestPlan& plan, AlignWhat what,
                                    const std::string& calibrationDue, AlignmentObserver& observer);

// One line of the bench test: a measurement on one frequency (and, for
// the signal strength, at one generator level) against the plan's limits.
enum class BenchMeasure { Power, FrequencyError, Deviation, SignalStrength };
struct BenchTestLine {
  BenchMeasure what = BenchMeasure::Power;
  std::string name, unit;
  double mhz = 0;
  std::optional<double> levelDbm;  // the generator's, signal strength lines
  double measured = 0, low = 0, high = 0;
  bool passed = false;
  double keyedS = 0;  // the keying that measured it; 0 for the receiver's lines
};
struct BenchTestResult {
  std::vector<BenchTestLine> lines;
  bool passed = false;
  std::string failure;  // a test set or radio fault that ended the test
  double keyedS = 0;    // the whole test's
};

// The frequencies the bench test keys on: the plan's, else the identified
// model's test frequencies.
std::vector<double> BenchTestFrequencies(const BenchTestPlan& plan);

// The bench test: power, frequency error and deviation keyed once on each
// test frequency, then the radio's signal strength reading at each of the
// plan's generator levels on the receive test frequency, against the plan's
// limits, each line told to the observer as it is measured and kept in the
// service record. Nothing of the alignment is written; the plan's keyed-time
// cap and the low port's duty cycle are kept, and the generator is off again
// however it ends.
BenchTestResult RunBenchTest(InstrumentSession& session, const TestPlan& plan, const std::string& calibrationDue,
                             AlignmentObserver& observer);

// The record's name of a bench test line ("bench test RF power 435.200 MHz"):
// the record keeps each line as an alignment row that has only a
// measurement, against the plan's limits as target and tolerance.
std::string BenchTestRecordName(const BenchTestLine& line);
