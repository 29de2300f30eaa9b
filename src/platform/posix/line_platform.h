// The PC as a command-line tool or a benchmark needs it: the screen only in
// memory (what is drawn there is never shown; vxlink's reporter tells the
// link's messages on stderr), nobody at the keyboard, the machine's clock,
// and the serial ports it is given.
#pragma once

#include <memory>

#include "platform/platform.h"
#include "platform/posix_file_system.h"
#include "platform/printer.h"
#include "platform/serial_ports.h"

class LinePlatform : public Platform {
 public:
  explicit LinePlatform(std::unique_ptr<SerialPorts> serial);

  bool IsMonochrome() const override { return true; }
  // No key ever arrives; the link's read-only paths never wait for one.
  bool KeyReady() override { return false; }
  uint8_t ReadChar() override { return 27; }
  void WaitForKey(int maxMs) override { SleepMs(maxMs); }
  TimeOfDay Now() override;
  CalendarDate Today() override;
  uint64_t MonotonicMs() override;
  void SleepMs(int ms) override;
  void Beep() override {}
  SerialPorts& Serial() override { return *serial_; }
  Printer& PrinterPort() override { return printer_; }
  FileSystem& Files() override { return files_; }

 private:
  std::unique_ptr<SerialPorts> serial_;
  MemoryPrinter printer_;
  PosixFileSystem files_;
};
