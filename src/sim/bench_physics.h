// The radio on the simulated bench as the test set sees it through the
// cable: its deviation rises with the low-port value (each radio its own
// gain and offset, a little compression towards the top, and measurement
// noise), its power and frequency error are its own, and its
// signal-strength reading follows the generator's level with its own offset.
#pragma once

#include <cstdint>
#include <random>

#include "sim/sim_radio.h"

struct BenchRadioTraits {
  double gainKhz = 0.11;        // deviation added per low-port step near 0
  double offsetKhz = 0.8;       // deviation at value 0
  double compression = 0.0008;  // of the gain lost per step, so the response bends
  double noiseKhz = 0.015;      // standard deviation of one reading
  double powerW = 4.6;           // at 435 MHz
  double powerSlopeWPerMhz = -0.004;  // the amplifier's power falls towards the top of the band
  double frequencyErrorHz = 140;
  double rssiOffsetDb = 0;
  // The battery monitor's converter: its gain error and offset against
  // the threshold screen's volts (v / 255 x 5 x 156 / 56).
  double batteryGainError = 0.012;
  double batteryOffsetCounts = -1.5;
};

// What crosses the cable at one moment.
struct CableState {
  bool keyed = false;
  int lowPortValue = 0;
  double mhz = 0;  // the channel in use; 0 where not known
};

// The cable to a SimRadio: keyed as the radio is, with the low-port value
// its memory holds, on the channel its channel pointer slot points at.
CableState ReadCable(const SimRadio& radio);

class BenchPhysics {
 public:
  explicit BenchPhysics(BenchRadioTraits traits = {}, uint32_t seed = 1) : traits_(traits), noise_(seed) {}
  const BenchRadioTraits& Traits() const { return traits_; }

  // The true deviation in kHz for a value, without noise.
  double DeviationKhz(int value) const;
  // One reading of the deviation in Hz: 0 while not keyed; drift adds
  // driftHz (a reading that wanders).
  double ReadDeviationHz(const CableState& cable, double driftHz);
  double ReadPowerW(const CableState& cable);
  double ReadFrequencyErrorHz(const CableState& cable);
  // The radio's signal-strength reading, 38..255, for a generator level in dBm.
  int SignalReading(double levelDbm, bool generatorOn) const;
  // The radio's battery monitor reading, 0..255, for the volts at its battery terminals.
  int BatteryReading(double volts) const;

 private:
  double Noise(double sigma);

  BenchRadioTraits traits_;
  std::mt19937 noise_;
};
