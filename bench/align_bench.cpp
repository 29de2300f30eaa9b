// The automatic low-port alignment over simulated radios with noise: how
// many measurements and how many keyed seconds each search needs, ours
// against a one-step sweep and a proportional loop. Each radio is aligned
// from the same value found by each search, in the program's own alignment
// on the headless clock, against the simulated test set coupled to it.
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

constexpr int kRadios = 60;
constexpr uint16_t kValueAddress = 0xB648;

struct Figures {
  std::vector<double> measurements, keyedS;
  int passed = 0;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}
double Max(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

class Silent : public AlignmentObserver {};

}  // namespace

int main() {
  std::vector<InstrumentDefinition> definitions;
  TomlProblem why;
  if (!LoadInstrumentDefinitions(VX_SOURCE_DIR "/data/instruments/INSTRUMENTS.TOML", definitions, why)) {
    std::fprintf(stderr, "align_bench: %s\n", TomlProblemSentence(why, ReasonFor::Record).c_str());
    return 1;
  }
  // The caps lifted, so that each search's count is its own need.
  AutoAlignRun run;
  run.plan.passCap = 32;
  run.plan.maxKeyedS = 180;
  const SearchKind kinds[] = {SearchKind::Bracketing, SearchKind::OneStepSweep, SearchKind::Proportional};
  Figures figures[3];
  std::mt19937 draw(2026);
  std::uniform_real_distribution<double> gain(0.09, 0.16), offset(0.4, 1.6), noise(0.01, 0.03);
  std::uniform_int_distribution<int> found(4, 31);
  for (int radio = 0; radio < kRadios; ++radio) {
    BenchRadioTraits traits;
    traits.gainKhz = gain(draw);
    traits.offsetKhz = offset(draw);
    traits.noiseKhz = noise(draw);
    const int asFound = found(draw);
    for (int k = 0; k < 3; ++k) {
      // A bench of its own each time: the archives of one radio aligned
      // again within the same second would otherwise share their names.
      ScratchDir dir;
      WriteSimulatedRadiosModelFile();
      HeadlessPlatform platform(HeadlessPlatform::Disk::Real);
      SetPlatform(&platform);
      ResetProgramState();
      InstallProgramReporters();
      auto sim = std::make_shared<SimRadio>(RadioModel::Vx27);
      sim->Poke(kValueAddress, static_cast<uint8_t>(asFound));
      FixChecksums(sim->Memory());
      platform.SetSerial(std::make_unique<SimSerialPorts>(sim));
      SetBusSpeed(1200, kLineControl7E1);
      IdentifyRadio();
      BenchPhysics physics(traits, static_cast<uint32_t>(radio + 1));
      SimTestSet set(TestSetDialect::Hp8920, physics, [&sim] { return ReadCable(*sim); });
      SimTestSetLink link(set);
      InstrumentSession session(link, run.plan.commandTimeoutMs);
      session.Identify(definitions);
      run.search = kinds[k];
      Silent silent;
      const AlignmentRow row = AlignLowPort(session, run, silent);
      figures[k].measurements.push_back(static_cast<double>(row.steps.size()));
      figures[k].keyedS.push_back(row.keyedS);
      figures[k].passed += row.passed;
      if (!row.passed) {
        std::fprintf(stderr, "radio %d (gain %.3f, offset %.2f, found %d), %s: %s\n", radio + 1, traits.gainKhz,
                     traits.offsetKhz, asFound, MakeValueSearch(kinds[k])->Name(), row.outcome.c_str());
      }
      ResetServiceRecordState();
      SetPlatform(nullptr);
    }
  }
  std::printf("Low-port alignment of %d simulated radios with noise (gain 0.09-0.16 kHz/step, offset 0.4-1.6 kHz,\n"
              "noise 0.01-0.03 kHz), target %.2f +/- %.2f kHz, %d readings of %d ms settle each:\n\n",
              kRadios, run.plan.targetKhz, run.plan.toleranceKhz, run.plan.readings, run.plan.settleMs);
  std::printf("%-20s %8s %10s %10s %12s %12s\n", "search", "passed", "meas. med", "meas. max", "keyed s med",
              "keyed s max");
  for (int k = 0; k < 3; ++k) {
    const Figures& f = figures[k];
    std::printf("%-20s %5d/%-2d %10.1f %10.0f %12.2f %12.2f\n", MakeValueSearch(kinds[k])->Name(), f.passed, kRadios,
                Median(f.measurements), Max(f.measurements), Median(f.keyedS), Max(f.keyedS));
  }
  std::printf("\nours / sweep: median measurements %.2f, max %.2f; ours / proportional: median %.2f, max %.2f\n",
              Median(figures[0].measurements) / Median(figures[1].measurements),
              Max(figures[0].measurements) / Max(figures[1].measurements),
              Median(figures[0].measurements) / Median(figures[2].measurements),
              Max(figures[0].measurements) / Max(figures[2].measurements));
  return 0;
}
