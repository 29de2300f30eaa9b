// vxlink align and vxlink test: the automatic alignment and the bench test
// against a test set, one line per measurement and a last PASS or FAIL line.
#pragma once

#include <optional>
#include <string>

#include "link_session.h"

struct AlignOptions {
  std::string what;        // low-port, rssi, battery or all; "" for the bench test
  std::string instrument;  // "" for the one PC CONFIG set
  std::string plan;        // "" for the model's own
  std::optional<double> target, tolerance;
  std::string gpibDevice;  // the serial GPIB adapter's device (COM2)
  std::string recordPath;
};

// Exit 0 on PASS; 1 the radio link failed, 2 a usage or setup error, 5 FAIL.
int RunAlign(const LinkOptions& link, const AlignOptions& options);
