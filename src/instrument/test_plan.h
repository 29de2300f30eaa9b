// A radio model's test plan, as data (a readable TOML file beside the model
// definitions, <MODEL>.PLAN.TOML): for each alignment its target, tolerance,
// settle time, readings to average and caps; for the bench test its limits.
#pragma once

#include <string>
#include <vector>

#include "instrument/toml_problem.h"

struct LowPortPlan {
  double targetKhz = 3.0;
  double toleranceKhz = 0.15;
  // The deviation one step of the value is expected to add, for the first
  // step before two measurements give the radio's own.
  double stepKhz = 0.12;
  int settleMs = 300;
  int readings = 3;
  int passCap = 8;          // measurements at most
  double maxKeyedS = 30;    // keyed time at most, per alignment
  double dutyCycle = 0.5;   // keyed time over all time, at most
  int commandTimeoutMs = 3000;
};

struct RssiPlan {
  double levelDbm = -110;
  int settleMs = 500;
  int readings = 3;
};

// The battery thresholds the radio warns at, in volts: nickel-cadmium and
// alkaline packs, receiving and transmitting.
// With a programmable supply each voltage is applied, the radio's own
// reading of it (averaged) stored, and its low-battery warning checked
// checkMarginVolts above (off) and below (on).
struct BatteryPlan {
  double nicadRxVolts = 8.6, nicadTxVolts = 8.2;
  double alkalineRxVolts = 7.9, alkalineTxVolts = 7.6;
  int settleMs = 500;
  int readings = 3;
  double checkMarginVolts = 0.15;
  // The supply's voltage afterwards where it cannot be asked for its own.
  double supplyVolts = 9.6;
  // The most the radio is ever given from the supply.
  double supplyMaxVolts = 11.0;
};

// A generator level of the bench test and the radio's signal strength
// readings that pass at it.
struct BenchRssiLevel {
  double levelDbm = -110;
  double readingMin = 0, readingMax = 255;
};

// The signal strength levels of a plan that gives none: two, each with the
// readings that pass at it.
// Built out of line: GCC 12 warns, wrongly, of the list's array inlined into
// every plan's construction.
std::vector<BenchRssiLevel> DefaultRssiLevels();

struct BenchTestPlan {
  double powerMinW = 1.0, powerMaxW = 6.0;
  double frequencyErrorMaxHz = 500;
  double deviationMinKhz = 2.5, deviationMaxKhz = 3.5;
  // The transmit frequencies keyed on, MHz; none: the model's test frequencies.
  std::vector<double> frequenciesMhz;
  std::vector<BenchRssiLevel> rssiLevels = DefaultRssiLevels();
  double maxKeyedS = 60;  // keyed time at most, the whole test
};

struct TestPlan {
  std::string model;
  LowPortPlan lowPort;
  RssiPlan rssi;
  BatteryPlan battery;
  BenchTestPlan bench;
  bool isDefault = true;  // no file: the defaults above
};

// The plan of the file at path. False with why (file, line, key, range)
// when the file cannot be read or a value is out of its range; a missing key
// keeps its default.
bool LoadTestPlan(const std::string& path, TestPlan& into, TomlProblem& why);
// The plan file of a model, found the way the model definitions are.
std::string TestPlanPath(const std::string& model);
