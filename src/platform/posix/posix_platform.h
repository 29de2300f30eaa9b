// The real world: the Linux terminal the program runs in (screen, keys,
// bell), the machine's clock, a printer device or print file, the serial
// ports of the termios backend and the machine's files.
//
// Use: construct, SetPrinter / SetSerial as the command line says, Start()
// before anything is drawn or IsMonochrome is asked, SetPlatform(&it); at the
// end Shutdown() (the destructor does it too). Requests to end the program
// (SIGINT, SIGTERM, SIGHUP, the terminal going away) end it at its next wait
// for a key, after the terminal and the serial ports have been given back;
// so does F10 or Ctrl-C typed while the window is too small to draw in, with
// exit code 0.
#pragma once

#include <cstdint>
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
  bool KeyReady() override;
  uint8_t ReadChar() override;
  void WaitForKey(int maxMs) override;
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
  // Gives the terminal and the serial ports back, then ends as the signal
  // sig would, or with exit code 0 when sig is 0.
  [[noreturn]] void EndProgram(int sig);

  TerminalRenderer renderer_;
  TerminalKeyDecoder decoder_;
  std::unique_ptr<SerialPorts> serial_;
  std::unique_ptr<Printer> printer_;
  PosixFileSystem files_;
  bool started_ = false;
  bool endAsked_ = false;  // F10 or Ctrl-C at the request for a larger window
  int inFd_ = 0;
};
