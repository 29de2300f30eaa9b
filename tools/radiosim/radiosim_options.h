// The command line of radiosim.
#pragma once

#include <string>
#include <vector>

#include "bench_server.h"
#include "sim/codeplug.h"
#include "sim/codeplug_faults.h"
#include "sim/sim_faults.h"

struct RadiosimOptions {
  RadioModel model = RadioModel::Vx27;
  bool blankSerial = false;
  bool pace = false;
  bool verbose = false;
  double replyDelayMs = 1.0;
  double adapterLatencyMs = 0.0;
  std::string memoryFile;
  std::string link;  // a symbolic link to the terminal, kept pointing at it
  std::string faultsFile;
  // The number of the first radio SIGUSR1 or SIGUSR2 puts on the line.
  int othersFrom = 1;
  std::vector<Fault> faults;
  std::vector<CodeplugBlock> apart;
  std::vector<PointerAim> pointers;
  BenchOptions bench;
  bool help = false;
  bool version = false;
};

// Returns false with a one-line reason on a bad command line.
bool ParseRadiosimOptions(int argc, char** argv, RadiosimOptions& options, std::string& error);
const char* RadiosimUsage();
