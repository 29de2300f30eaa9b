// The printer of a Linux machine, in the printer BIOS's terms: a printer
// device node (a parallel or USB printer port such as /dev/lp0 or
// /dev/usb/lp0), or a plain file that print output is appended to.
#pragma once

#include <cstdint>
#include <string>

#include "platform/printer.h"

// The status lines of a parallel port (as LPGETSTATUS reads them) in the
// printer BIOS's terms: the error and acknowledge lines are active low on the
// port, high in the BIOS byte; an off-line printer cannot print, so it reads
// as an I/O error.
uint8_t PrinterStatusFromPortLines(int lines);

class PosixPrinter : public Printer {
 public:
  // How long one character may wait for a device that takes no output.
  static constexpr int kWriteTimeoutMs = 10000;

  // path: a device node or a file; empty for the print file
  // <modelName>.PRN in the current directory.
  PosixPrinter(std::string path, const std::string& modelName);
  ~PosixPrinter() override;
  PosixPrinter(const PosixPrinter&) = delete;
  PosixPrinter& operator=(const PosixPrinter&) = delete;

  // Opens the printer afresh (a print job starts with it) and answers its
  // status: ready is selected and not busy; a file or device that cannot be
  // opened is an I/O error; a parallel port's own paper-out, error and
  // off-line lines show as out of paper and I/O error.
  uint8_t Status() override;
  // Sends one character and answers the status after it: time-out when the
  // device took nothing for kWriteTimeoutMs, out of paper when the device
  // says so, I/O error for any other failure (a file that cannot be written).
  uint8_t Write(uint8_t ch) override;

  const std::string& Path() const { return path_; }
  PrinterProblem Problem() const override { return {cause_, path_}; }

 private:
  bool Open();
  void Close();
  uint8_t DeviceStatus() const;

  std::string path_;
  PrinterCause cause_ = PrinterCause::None;
  int fd_ = -1;
  bool device_ = false;
};
