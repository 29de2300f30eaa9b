/*
 * Turns a snapshot of the simulated radio into the readings a test set would show. ReadCable takes
 * keying, modulation value and channel frequency out of the radio's memory, and the Read methods
 * apply the traits to that snapshot. Their noise comes from one seeded generator, so the order of
 * calls affects the readings.
 */
#include "sim/bench_physics.h"

#include <algorithm>
#include <cmath>

#include "sim/codeplug.h"

namespace {
constexpr int kModulationValueOffset = 0x1D;
constexpr int kMaximumValue = 31;
}  // namespace

CableState ReadCable(const SimRadio& radio) {
  CableState c;
  c.keyed = radio.Keyed();
  c.lowPortValue = std::min<int>(radio.Peek(kLowPortBlockAddress + kModulationValueOffset), kMaximumValue);
  // The slot points at the record in use, whose first word is its channel
  // word: 5 kHz steps above the base frequency's 25 kHz steps.
  const uint16_t slot = radio.PeekWord(radio.PeekWord(kControlBlockPointerAddress));
  // With the Vx27 codeplug this is 16120 x 0.025 + 6440 x 0.005 = 403.0 + 32.2 = 435.2 MHz.
  c.mhz = radio.PeekWord(kBaseWordAddress) * 0.025 + radio.PeekWord(radio.PeekWord(slot)) * 0.005;
  return c;
}

double BenchPhysics::DeviationKhz(int value) const {
  const double v = std::clamp(value, 0, kMaximumValue);
  // With the default traits, value 18 gives 0.8 + 0.11 x 18 x (1 - 0.0144), about 2.75 kHz.
  return traits_.offsetKhz + traits_.gainKhz * v * (1.0 - traits_.compression * v);
}

double BenchPhysics::Noise(double sigma) {
  // The distribution needs a positive sigma; without noise the generator does not advance.
  if (sigma <= 0) return 0;
  std::normal_distribution<double> d(0.0, sigma);
  return d(noise_);
}

double BenchPhysics::ReadDeviationHz(const CableState& cable, double driftHz) {
  if (!cable.keyed) return std::fabs(Noise(5.0));
  return std::max(0.0, 1000.0 * (DeviationKhz(cable.lowPortValue) + Noise(traits_.noiseKhz)) + driftHz);
}

double BenchPhysics::ReadPowerW(const CableState& cable) {
  if (!cable.keyed) return 0.0;
  // Without the test, an unknown channel (0 MHz) would add 1.74 W at the default slope.
  const double slope = cable.mhz > 0 ? traits_.powerSlopeWPerMhz * (cable.mhz - 435.0) : 0.0;
  return std::max(0.0, traits_.powerW + slope + Noise(0.02));
}

double BenchPhysics::ReadFrequencyErrorHz(const CableState& cable) {
  return cable.keyed ? traits_.frequencyErrorHz + Noise(3.0) : 0.0;
}

int BenchPhysics::SignalReading(double levelDbm, bool generatorOn) const {
  // The noise floor without a signal; about 2.5 counts per dB around 120
  // at -110 dBm, saturating at either end.
  if (!generatorOn) return 38;
  const double reading = 120.0 + 2.5 * (levelDbm + 110.0 + traits_.rssiOffsetDb);
  return static_cast<int>(std::clamp(std::lround(reading), 38L, 255L));
}

int BenchPhysics::BatteryReading(double volts) const {
  constexpr double kVoltsPerCount = 5.0 * 156.0 / 56.0 / 255.0;
  // With the default traits 7.5 V is about 137.3 counts, then 137.46 after gain error and offset,
  // read as 137.
  const double counts = volts / kVoltsPerCount * (1.0 + traits_.batteryGainError) + traits_.batteryOffsetCounts;
  return static_cast<int>(std::clamp(std::lround(counts), 0L, 255L));
}
