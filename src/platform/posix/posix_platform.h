// The real world: the Linux terminal the program runs in (screen, keys,
// bell), the machine's clock, a printer device or print file, the serial
// ports of the termios backend and the machine's files.
//
// Use: construct, SetPrinter / SetSerial as the command line says, Start()
// before anything is drawn or IsMonochrome is asked, SetPlatform(&it); at the
// end Shutdown() (the destructor does it too). Requests to end the program
// (SIGINT, SIGTERM, SIGHUP, the terminal going away) make the waits for a key
// throw EndRequested, so that the program unwinds and leaves the radio safe;
// the caller then ends the process as the signal would (EndBySignal). F10 or
// Ctrl-C typed while the window is too small to draw in ends it the same way,
// with exit code 0.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/posix/terminal_keys.h"
#include "platform/posix/terminal_renderer.h"
#include "platform/posix_file_system.h"
#include "platform/printer.h"
#include "platform/serial_ports.h"

class PosixPlatform : public Platform {
 public:
  PosixPlatform();
  ~PosixPlatform() override;
  PosixPlatform(const PosixPlatform&) = delete;
  PosixPlatform& operator=(const PosixPlatform&) = delete;

  // Takes over the terminal on standard input and output. Returns false with
  // the reason in *error (no terminal there, terminal type unknown); the
  // terminal is left as it was then.
  bool Start(std::string* error);

  // Until set: absent serial ports, and a print file PRINT.PRN.
  void SetSerial(std::unique_ptr<SerialPorts> ports);
  void SetPrinter(std::unique_ptr<Printer> printer);

  void ShowNow() override { Present(); }
  bool IsMonochrome() const override;
  bool DisplayHidden() const override;
  void SetTooSmallWords(TooSmallWords words) override;
  bool KeyReady() override;
  uint8_t ReadChar() override;
  void WaitForKey(int maxMs) override;
  int EndRequest() const override;
  void SetEndAllowanceMs(int ms) override;
  TimeOfDay Now() override;
  CalendarDate Today() override;
  uint64_t MonotonicMs() override;
  void SleepMs(int ms) override;
  void Beep() override;
  SerialPorts& Serial() override { return *serial_; }
  Printer& PrinterPort() override { return *printer_; }
  FileSystem& Files() override { return files_; }
  void Present() override;
  void Shutdown() override;

 private:
  // Waits up to timeoutMs for a signal or (when watchKeys) terminal input,
  // and deals with what came: new window size, end request, key bytes.
  void Pump(int timeoutMs, bool watchKeys);
  void ReadTerminal();
  bool KeyAvailable() const;

  TerminalRenderer renderer_;
  TerminalKeyDecoder decoder_;
  std::unique_ptr<SerialPorts> serial_;
  std::unique_ptr<Printer> printer_;
  PosixFileSystem files_;
  bool started_ = false;
  // stdio's stderr while the screen is drawn on the terminal it writes to.
  FILE* terminalStderr_ = nullptr;
  bool endAsked_ = false;  // F10 or Ctrl-C at the request for a larger window
  // End of file or an error on the terminal: it is not read again.
  bool terminalLost_ = false;
  int inFd_ = 0;
};
