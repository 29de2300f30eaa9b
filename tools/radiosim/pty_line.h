// The pseudo-terminal radiosim serves the radio on. The PC side opens the
// slave by its path; radiosim reads and writes the master, and keeps the
// slave open itself so that the line survives the PC program closing it.
#pragma once

#include <string>

#include "sim/line_format.h"

class PtyLine {
 public:
  PtyLine() = default;
  PtyLine(const PtyLine&) = delete;
  PtyLine& operator=(const PtyLine&) = delete;
  ~PtyLine();

  // Creates the terminal, set up raw at the radio's 1200 bits per second,
  // 7 data bits, even parity. Returns false with a readable reason.
  bool Open(std::string& error);
  const std::string& Path() const { return path_; }
  int MasterFd() const { return master_; }
  // The PC side's line settings as far as the terminal keeps them: speed,
  // stop bits and odd or even parity (7 data bits are assumed).
  LineFormat PcFormat() const;

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
};
