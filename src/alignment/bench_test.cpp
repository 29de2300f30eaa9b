/*
 * Measures the transmitter on each test frequency and then the receiver at each generator level,
 * and compares every value with the plan's limits. Run drives the sequence: Transmitter makes one
 * keying for three lines, Receiver one line a level, and Add judges each line and passes it on. A
 * value outside its limits only fails its line and the test goes on, while a fault, a stop or a
 * reached cap fills the failure text and ends it. The lines measured up to then are still
 * recorded.
 */
#include <cmath>
#include <cstdio>

#include "alignment/alignment_words.h"
#include "alignment/auto_alignment.h"
#include "alignment/keyed_measurement.h"
#include "alignment/low_port_keying.h"
#include "alignment/rssi_tuning.h"
#include "files/model_info.h"
#include "radiolink/keying.h"
#include "radiolink/radio_commands.h"
#include "radiolink/radio_link_state.h"
#include "radiolink/radio_memory_map.h"
#include "radiolink/radio_pointers.h"
#include "radiolink/radio_readout.h"
#include "radiolink/radio_screen_visit.h"
#include "record/service_record.h"
#include "screen/keyboard.h"

namespace {

constexpr int kTestChannel = 0;
constexpr double kKhzPerHz = 1e-3;
// The radio's base frequency word counts steps of 25 kHz, the channel word above it steps of 5
// kHz.
constexpr double kMhzPerBaseStep = 0.025, kMhzPerChannelStep = 0.005;

// Inside one of the model's two transmit ranges.
bool MayTransmitOn(double mhz) {
  const auto& limits = gModel.ModelInfo.FrequencyLimits;
  for (int i = 0; i < 2; ++i) {
    // The 1e-6 MHz (1 Hz) at both ends keeps a frequency exactly on a limit from being refused
    // through floating-point rounding.
    if (mhz >= limits[i].lower - 1e-6 && mhz <= limits[i].upper + 1e-6) return true;
  }
  return false;
}

// The scratch channel on mhz, the channel word counted above the radio's
// base frequency; false when a read or write failed or no word reaches it.
bool TuneTo(double mhz) {
  if (!RadioVisitAllowsWrite()) return false;
  uint16_t base = 0;
  if (!ReadRadioWord(kRadioBaseFrequency, base)) return false;
  // For 435.200 MHz and a base word of 16000, the base is 400 MHz and the channel word 35.2 /
  // 0.005 = 7040. Rounding absorbs the floating-point error of the division.
  const long n = std::lround((mhz - base * kMhzPerBaseStep) / kMhzPerChannelStep);
  // A frequency below the base gives a negative count, and one too far above it does not fit 16
  // bits; either would wrap to a wrong channel in the cast.
  if (n < 0 || n > 0xFFFF) return false;
  return UseScratchChannel(static_cast<uint16_t>(n));
}

class BenchTest {
 public:
  BenchTest(InstrumentSession& session, const TestPlan& plan, AlignmentObserver& observer, BenchTestResult& result)
      : session_(session), plan_(plan), observer_(observer), result_(result) {}

  void Run() {
    observer_.Stage("setting up the test channel and the test set");
    // Comes before any tuning or keying; if it fails, nothing is measured.
    if (!PrepareLowPortKeying(false, kTestChannel)) {
      return Fail("the radio could not be set up for keying on its test channel");
    }
    if (!session_.SetDeviationFilter()) return Fail(FaultOutcome(session_));
    std::vector<double> frequencies = BenchTestFrequencies(plan_.bench);
    // Last resort when neither the plan nor the model names a frequency: the radio's own test
    // frequency.
    if (frequencies.empty()) frequencies.push_back(TestFrequency(kTestChannel, FrequencyFrom::Radio));
    for (const double mhz : frequencies) {
      // A false result is a fault, not a bad measurement, so the remaining frequencies and the
      // receiver part are dropped.
      if (!Transmitter(mhz)) return;
    }
    Receiver();
  }

 private:
  void Fail(const std::string& why) {
    // Keeps the first cause; later faults, such as one while switching the generator off, do not
    // replace it.
    if (result_.failure.empty()) result_.failure = why;
  }

  void Add(BenchTestLine line) {
    // Both limits count as passing. The flag given by the caller is overwritten here.
    line.passed = line.measured >= line.low && line.measured <= line.high;
    observer_.BenchLine(line);
    result_.lines.push_back(line);
  }

  // Power, frequency error and deviation in one keying on mhz.
  bool Transmitter(double mhz) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f MHz", mhz);
    const std::string frequency = text;
    // Checked before tuning, so a mistaken frequency in the plan never reaches the transmitter.
    if (!MayTransmitOn(mhz)) {
      Fail(frequency + " is outside the model's transmit limits; not keyed");
      return false;
    }
    // The duty cycle: as long off as the last keying needs; the cap: no
    // keying that could take the test past it.
    if (lastKeyedS_ > 0) DelayMs(static_cast<int>(std::ceil(lastKeyedS_ * (1.0 / plan_.lowPort.dutyCycle - 1.0) * 1000)));
    // Takes the last keying as the estimate for the next: with 10 s used, 3 s for the last one and
    // a cap of 12 s, 13 exceeds 12 and the test ends. Before the first keying the estimate is 0.
    if (result_.keyedS + lastKeyedS_ > plan_.bench.maxKeyedS) {
      Fail("keyed-time cap reached before " + frequency);
      return false;
    }
    observer_.Stage("keyed on " + frequency);
    if (!TuneTo(mhz)) {
      Fail("the radio could not be tuned to " + frequency);
      return false;
    }
    if (!session_.SetReceiverFrequency(mhz * 1e6)) {
      Fail(FaultOutcome(session_));
      return false;
    }
    double power = 0, error = 0, deviation = 0, keyedS = 0;
    std::string why;
    KeyedMeasurement measure(session_, plan_.lowPort, observer_);
    // The estimate above can be too low, so the keying itself is also limited to the time left
    // under the cap.
    measure.AllowKeyedS(plan_.bench.maxKeyedS - result_.keyedS);
    // The cap is looked at before each reading, and the first failure skips the rest, so no
    // further reading is started on a keyed radio.
    const bool ok = measure.Keyed(keyedS, why, [&] {
      return !measure.CapReached(why) && session_.ReadPower(power) && !measure.CapReached(why) &&
             session_.ReadFrequencyError(error) && !measure.CapReached(why) && session_.ReadDeviation(deviation);
    });
    // Added before the result is looked at, because a failed keying used transmit time too.
    result_.keyedS += keyedS;
    lastKeyedS_ = keyedS;
    if (!ok) {
      Fail(why);
      return false;
    }
    const BenchTestPlan& p = plan_.bench;
    // Only this line carries the keying's time; the other two give 0, so adding up the lines does
    // not count one keying three times.
    Add({BenchMeasure::Power, "RF power", "W", mhz, std::nullopt, power, p.powerMinW, p.powerMaxW, false, keyedS});
    Add({BenchMeasure::FrequencyError, "frequency error", "Hz", mhz, std::nullopt, error, -p.frequencyErrorMaxHz, p.frequencyErrorMaxHz, false, 0});
    Add({BenchMeasure::Deviation, "FM deviation", "kHz", mhz, std::nullopt, deviation * kKhzPerHz, p.deviationMinKhz, p.deviationMaxKhz, false,
         0});
    return true;
  }

  // The radio's reading at each of the plan's levels, the generator on the
  // receive test frequency; off again however it ends.
  void Receiver() {
    // Without levels in the plan the generator is never set up.
    if (plan_.bench.rssiLevels.empty()) return;
    uint16_t reading = 0, n = 0;
    double mhz = 0;
    const char* label = "";
    bool outOfBand = false;
    observer_.Stage("the generator on the receive test frequency");
    if (!LocateSignalReading(reading)) return Fail("the radio's signal reading could not be found");
    if (!ReceiveTestChannel(n, mhz, label, outOfBand)) {
      return Fail(outOfBand ? "the receive test frequency is outside the radio's band" : "the radio's band could not be read");
    }
    if (!RadioVisitAllowsWrite() || !UseScratchChannel(n)) return Fail("the radio could not be tuned");
    if (!session_.SetGeneratorFrequency(mhz * 1e6)) return Fail(FaultOutcome(session_));
    for (const BenchRssiLevel& level : plan_.bench.rssiLevels) {
      double average = 0;
      // Leaves the loop instead of returning, so the generator is still switched off below. The
      // returns above happen before it is switched on.
      if (!Level(level.levelDbm, reading, average)) break;
      Add({BenchMeasure::SignalStrength, "signal strength", "counts", mhz, level.levelDbm, average, level.readingMin, level.readingMax, false, 0});
    }
    if (!session_.SetGenerator(false)) Fail(FaultOutcome(session_));
  }

  bool Level(double dbm, uint16_t address, double& average) {
    // The level is set before the output is switched on. From the second level on the output is
    // already on and only the level changes.
    if (!session_.SetGeneratorLevel(dbm) || !session_.SetGenerator(true)) {
      Fail(FaultOutcome(session_));
      return false;
    }
    DelayMs(plan_.rssi.settleMs);
    double sum = 0;
    for (int i = 0; i < plan_.rssi.readings; ++i) {
      if (observer_.StopRequested()) {
        Fail(StopCause());
        return false;
      }
      uint8_t r = 0;
      if (ReadRadioByte(r, address) != BusOk) {
        Fail("the radio's reading could not be read");
        return false;
      }
      sum += r;
    }
    // Asked after the readings, so an average taken during a test set fault does not become a
    // line.
    if (!session_.CheckErrors()) {
      Fail(FaultOutcome(session_));
      return false;
    }
    average = sum / plan_.rssi.readings;
    return true;
  }

  InstrumentSession& session_;
  const TestPlan& plan_;
  AlignmentObserver& observer_;
  BenchTestResult& result_;
  // Length of the latest keying, used for the pause before the next one and for the cap estimate.
  // After 2 s at a duty cycle of 0.25 the pause is 2 * (4 - 1) * 1000 = 6000 ms.
  double lastKeyedS_ = 0;
};

void Record(const BenchTestResult& result, const std::string& instrument, const std::string& calibrationDue,
            const std::string& at) {
  for (const BenchTestLine& l : result.lines) {
    AlignmentRow row;
    row.at = at;
    row.name = BenchTestRecordName(l);
    row.unit = l.unit;
    // Turns the two limits into a middle and a half width: limits of 4 W and 6 W become target 5
    // and tolerance 1.
    row.target = (l.low + l.high) / 2;
    row.tolerance = (l.high - l.low) / 2;
    row.asLeftMeasured = l.measured;
    row.passed = l.passed;
    row.outcome = l.passed ? "within the plan's limits" : "outside the plan's limits";
    row.instrument = instrument;
    row.calibrationDue = calibrationDue;
    row.keyedS = l.keyedS;
    RecordAlignment(row);
  }
}

}  // namespace

std::vector<double> BenchTestFrequencies(const BenchTestPlan& plan) {
  if (!plan.frequenciesMhz.empty()) return plan.frequenciesMhz;
  std::vector<double> frequencies;
  for (const double mhz : gModel.ModelInfo.TestFrequencies1) {
    // Entries of zero or less are skipped. The list may end up empty, which Run handles.
    if (mhz > 0) frequencies.push_back(mhz);
  }
  return frequencies;
}

std::string BenchTestRecordName(const BenchTestLine& line) {
  char text[48];
  std::snprintf(text, sizeof text, " %.3f MHz", line.mhz);
  std::string name = std::string(kBenchTestRowPrefix) + line.name + text;
  // The level is part of the name, since signal strength lines share one frequency and would
  // otherwise be recorded under the same name.
  if (line.levelDbm) {
    std::snprintf(text, sizeof text, " at %.1f dBm", *line.levelDbm);
    name += text;
  }
  return name;
}

BenchTestResult RunBenchTest(InstrumentSession& session, const TestPlan& plan, const std::string& calibrationDue,
                             AlignmentObserver& observer) {
  BenchTestResult result;
  const std::string at = RecordTimeNow();
  StopTxTimer();
  RadioScreenVisit visit(LinkOpening::RadioSpeedFirst);
  visit.Run([&] { BenchTest(session, plan, observer, result).Run(); });
  if (visit.RadioGone() && result.failure.empty()) result.failure = "the radio stopped answering";
  // Must come before the result is decided: a test set that could not be put back adds to the
  // failure text, and any failure text means the test has not passed.
  PutTestSetBack(session, result.failure);
  // A test without a single line does not pass, even if no fault was noted.
  result.passed = result.failure.empty() && !result.lines.empty();
  for (const BenchTestLine& l : result.lines) result.passed = result.passed && l.passed;
  Record(result, session.Identity(), calibrationDue, at);
  return result;
}
