// Every automatic alignment and the bench test over simulated radios with
// noise, in the program's own code on the headless clock against the
// simulated test set coupled to each radio: the measurements each kind
// needs, its keyed seconds, its time on the bench, and the keyed share of
// that time against the plan's duty cycle; the bench test's lines and time.
// With the Viavi 8800's supply the battery alignment applies each voltage;
// with the HP 8920, which has none, it sets the plan's voltages alone.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "alignment/auto_alignment.h"
#include "core/program_reporters.h"
#include "core/program_reset.h"
#include "instrument/instrument_definition.h"
#include "ui/instrument_words.h"
#include "platform/headless/headless_platform.h"
#include "radio_scenario.h"
#include "radiolink/identification.h"
#include "radiolink/serial_driver.h"
#include "record/service_record.h"
#include "scratch_dir.h"
#include "sim/bench_physics.h"
#include "sim/codeplug.h"
#include "sim/sim_serial_ports.h"
#include "sim/sim_test_set.h"
#include "sim_test_set_link.h"

namespace {

// Each radio drawn runs on two benches in turn, first with a supply for the whole alignment and
// the bench test, then without one for the battery alone. Each run's counts and times go into the
// Figures of its kind, from which the medians and maxima are printed at the end. A radio whose run
// gives no figures still counts in the "passed" column's total of 50.
constexpr int kRadios = 50;
// The order is the index main uses into figures, 0 for the low port to 4 for the bench test, so a
// row added or moved here must change there and in kKinds too.
constexpr const char* kRows[] = {"low-port", "rssi", "battery (supply)", "battery (no supply)", "bench test"};
constexpr int kKinds = 5;

struct Figures {
  std::vector<double> measurements, keyedS, benchS;
  int passed = 0;
};

// Takes a copy, so sorting leaves the caller's values in the order of the radios. Needs at least
// one value; an even count gives the mean of the middle two, so 4, 1, 3, 2 gives 2.5.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}
double Max(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }
double Sum(const std::vector<double>& v) {
  double s = 0;
  for (const double x : v) s += x;
  return s;
}

// A bench of its own: the radio identified, the test set coupled to it.
class Bench {
 public:
  // The platform is installed before anything that reaches it through the global pointer, and the
  // model file is written before the identification, which reads the model definitions.
  Bench(const BenchRadioTraits& traits, uint32_t seed, TestSetDialect dialect,
        const std::vector<InstrumentDefinition>& definitions)
      : platform_(HeadlessPlatform::Disk::Real) {
    WriteSimulatedRadiosModelFile();
    SetPlatform(&platform_);
    ResetProgramState();
    InstallProgramReporters();
    sim_ = std::make_shared<SimRadio>(RadioModel::Vx27);
    platform_.SetSerial(std::make_unique<SimSerialPorts>(sim_));
    SetBusSpeed(1200, kLineControl7E1);
    IdentifyRadio();
    physics_ = std::make_unique<BenchPhysics>(traits, seed);
    // The callbacks keep this, so a Bench must stay where it was built: its unique_ptr members
    // rule out a copy, and the declared destructor suppresses the implicit move.
    set_ = std::make_unique<SimTestSet>(dialect, *physics_, [this] { return ReadCable(*sim_); });
    sim_->SetAntennaInput([this]() -> std::optional<uint8_t> {
      return static_cast<uint8_t>(physics_->SignalReading(set_->GeneratorLevelDbm(), set_->GeneratorOn()));
    });
    // Worked out at each call, so it follows the supply as the session changes it; with no supply
    // output there is no reading to give.
    sim_->SetBatteryInput([this]() -> std::optional<uint8_t> {
      const std::optional<double> volts = set_->SupplyOutputVolts();
      if (!volts) return std::nullopt;
      return static_cast<uint8_t>(physics_->BatteryReading(*volts));
    });
    link_ = std::make_unique<SimTestSetLink>(*set_);
    session_ = std::make_unique<InstrumentSession>(*link_, 3000);
    session_->Identify(definitions);
  }
  // The radio is shared with the serial ports and outlives physics_ and set_, so its callbacks
  // into them are cleared first. The global pointer is cleared while platform_ still exists.
  ~Bench() {
    sim_->SetAntennaInput(nullptr);
    sim_->SetBatteryInput(nullptr);
    ResetServiceRecordState();
    SetPlatform(nullptr);
  }
  InstrumentSession& Session() { return *session_; }
  // Reads the installed platform's simulated clock, so only differences taken within one Bench's
  // life mean anything.
  double NowS() const { return static_cast<double>(ThePlatform().MonotonicMs()) / 1000.0; }

 private:
  // The order matters: members are destroyed from the last up, so the session goes before the link
  // it uses, the link before the test set, the test set before the physics, and the folder last.
  ScratchDir dir_;
  HeadlessPlatform platform_;
  std::shared_ptr<SimRadio> sim_;
  std::unique_ptr<BenchPhysics> physics_;
  std::unique_ptr<SimTestSet> set_;
  std::unique_ptr<SimTestSetLink> link_;
  std::unique_ptr<InstrumentSession> session_;
};

class Silent : public AlignmentObserver {};

void Add(Figures& f, double measurements, double keyedS, double benchS, bool passed) {
  f.measurements.push_back(measurements);
  f.keyedS.push_back(keyedS);
  f.benchS.push_back(benchS);
  f.passed += passed;
}

}  // namespace

int main() {
  std::vector<InstrumentDefinition> definitions;
  TomlProblem why;
  TestPlan plan;
  if (!LoadInstrumentDefinitions(VX_SOURCE_DIR "/data/instruments/INSTRUMENTS.TOML", definitions, why) ||
      !LoadTestPlan(VX_SOURCE_DIR "/data/plans/VX27.PLAN.TOML", plan, why)) {
    std::fprintf(stderr, "alignment_kinds_bench: %s\n", TomlProblemSentence(why, ReasonFor::Record).c_str());
    return 1;
  }
  // The shipped VX27's eight test frequencies (the simulated model file has one).
  plan.bench.frequenciesMhz = {403.1, 410.1, 420.1, 430.1, 435.2, 445.1, 455.1, 469.9};
  Figures figures[kKinds];
  // A fixed seed, so that repeated runs of one build draw the same radios; another draw added in
  // the loop would change all that follow.
  std::mt19937 draw(2026);
  std::uniform_real_distribution<double> gain(0.10, 0.14), offset(0.6, 1.2), noise(0.01, 0.03), rssi(-4, 4),
      battery(-0.03, 0.03);
  for (int radio = 0; radio < kRadios; ++radio) {
    BenchRadioTraits traits;
    traits.gainKhz = gain(draw);
    traits.offsetKhz = offset(draw);
    traits.noiseKhz = noise(draw);
    traits.rssiOffsetDb = rssi(draw);
    traits.batteryGainError = battery(draw);
    // Both benches of a radio get the same traits and seed, so the battery rows with and without a
    // supply compare like with like.
    const auto seed = static_cast<uint32_t>(radio + 1);
    Silent silent;
    {
      // The braces end this Bench before the next begins; otherwise its destructor would clear the
      // platform the second had installed.
      Bench bench(traits, seed, TestSetDialect::Viavi8800, definitions);
      double start = bench.NowS();
      const std::vector<AlignmentRow> rows =
          AutoAlign(bench.Session(), plan, AlignWhat::All, "", silent);
      // Each kind's time on the bench from the rows' own steps: the low port
      // first, then the signal strength, then the four thresholds.
      double t = bench.NowS();
      // Six rows are the low port, the signal strength and four thresholds. With another count the
      // radio adds nothing to the first three kinds, and the last row's outcome is printed.
      if (rows.size() == 6) {
        Add(figures[0], static_cast<double>(rows[0].steps.size()), rows[0].keyedS, 0, rows[0].passed);
        Add(figures[1], plan.rssi.readings, 0, 0, rows[1].passed);
        double steps = 0;
        bool passed = true;
        for (size_t i = 2; i < 6; ++i) {
          steps += static_cast<double>(rows[i].steps.size());
          passed = passed && rows[i].passed;
        }
        Add(figures[2], steps, 0, 0, passed);
        // Fills the 0 just added for the low port with the time of the whole run, all six rows,
        // which the closing summary prints as the three alignments together.
        figures[0].benchS.back() = t - start;
      } else {
        std::fprintf(stderr, "radio %d: %s: %s\n", radio + 1, rows.back().name.c_str(), rows.back().outcome.c_str());
      }
      start = bench.NowS();
      // Runs on the same bench, so it tests the radio as the alignments left it, even when one of
      // them failed.
      const BenchTestResult test = RunBenchTest(bench.Session(), plan, "", silent);
      t = bench.NowS();
      Add(figures[4], static_cast<double>(test.lines.size()), test.keyedS, t - start, test.passed);
      if (!test.passed) std::fprintf(stderr, "radio %d: bench test: %s\n", radio + 1, test.failure.c_str());
    }
    {
      Bench bench(traits, seed, TestSetDialect::Hp8920, definitions);
      const double start = bench.NowS();
      const std::vector<AlignmentRow> rows = AutoAlign(bench.Session(), plan, AlignWhat::Battery, "", silent);
      // Starting from the count keeps an empty or short result from passing, since the loop below
      // finds no failure in rows that are not there.
      bool passed = rows.size() == 4;
      for (const AlignmentRow& row : rows) passed = passed && row.passed;
      Add(figures[3], static_cast<double>(rows.size()), 0, bench.NowS() - start, passed);
    }
  }
  std::printf("Automatic alignments and the bench test of %d simulated radios with noise, the shipped VX27 plan,\n"
              "on the headless clock (the bench test on the VX27's eight test frequencies):\n\n", kRadios);
  std::printf("%-20s %8s %10s %10s %12s %12s\n", "kind", "passed", "meas. med", "meas. max", "keyed s med",
              "keyed s max");
  for (int k = 0; k < kKinds; ++k) {
    const Figures& f = figures[k];
    std::printf("%-20s %5d/%-2d %10.1f %10.0f %12.2f %12.2f\n", kRows[k], f.passed, kRadios, Median(f.measurements),
                Max(f.measurements), Median(f.keyedS), Max(f.keyedS));
  }
  std::printf("\n(rssi: radio readings; battery with a supply: supply settings, 3 a threshold; without: thresholds;\n"
              " bench test: lines, %zu frequencies x 3 + %zu levels)\n",
              plan.bench.frequenciesMhz.size(), plan.bench.rssiLevels.size());
  // The keyed share is total over total, so longer tests weigh more: 10 s of 40 and 30 s of 60
  // give 0.40, not the 0.375 of averaged shares.
  const Figures& b = figures[4];
  std::printf("\nbench test: median %.1f s on the bench, keyed %.2f of it (the plan's duty cycle %.2f, cap %.0f s)\n",
              Median(b.benchS), Sum(b.keyedS) / Sum(b.benchS), plan.lowPort.dutyCycle, plan.bench.maxKeyedS);
  std::printf("all three alignments with a supply: median %.1f s on the bench; battery without a supply: %.1f s\n",
              Median(figures[0].benchS), Median(figures[3].benchS));
  return 0;
}
