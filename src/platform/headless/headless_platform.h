// The test world: the grid in memory, keys from a script, a virtual clock that
// moves only when the program waits or sleeps, printing into memory, and the
// serial ports of the test's choosing (an absent UART until one is given).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/platform.h"
#include "platform/memory_file_system.h"
#include "platform/posix_file_system.h"
#include "platform/printer.h"
#include "platform/serial_ports.h"

// Thrown when the program waits for a key and the script has none left: the
// test's way to stop the program at the point it has reached.
struct ScriptEnded {};

class HeadlessPlatform : public Platform {
 public:
  // Files in memory unless the test works on the machine's disk (a scratch
  // directory).
  enum class Disk { Memory, Real };
  explicit HeadlessPlatform(Disk disk = Disk::Memory);

  // The script: characters as the keyboard delivers them (0 then a scan code
  // for extended keys), and pauses during which no key arrives.
  void PushChar(uint8_t ch) { script_.push_back(ch); }
  void PushExtended(uint8_t scan) { PushChar(0); PushChar(scan); }
  void PushPause(int ms) { script_.push_back(Pause{ms}); }
  // The script's place where the program is asked to end with sig, as by a
  // signal or (SIGHUP) the terminal going away.
  void PushEndRequest(int sig) { script_.push_back(EndAt{sig}); }
  // The script's place where the window becomes too small to show the
  // screen (hidden) or large enough again.
  void PushDisplayHidden(bool hidden) { script_.push_back(Hide{hidden}); }
  // Asks the program to end now (from a hook in the middle of radio work).
  void RequestEnd(int sig) {
    if (endSignal_ == 0) endSignal_ = sig;
  }
  // Forgets the script and any end request, as when the program is run
  // again on the same machine.
  void StartOver() {
    script_.clear();
    endSignal_ = 0;
  }
  // The allowances the program gave, oldest first.
  const std::vector<int>& EndAllowances() const { return allowances_; }
  bool ScriptEmpty() const { return script_.empty(); }
  size_t ScriptLength() const { return script_.size(); }

  // Called when the program waits for a key and the script is empty, before
  // ScriptEnded is thrown: a driver of the program may add keys there.
  void SetScriptRefill(std::function<void()> refill) { refill_ = std::move(refill); }
  void SetMonochrome(bool mono) { monochrome_ = mono; }
  void SetSerial(std::unique_ptr<SerialPorts> ports) { serial_ = std::move(ports); }
  void SetFiles(std::unique_ptr<FileSystem> files) { files_ = std::move(files); }
  MemoryPrinter& Paper() { return printer_; }
  // A printer of the test's own in place of the paper (nullptr: the paper again).
  void SetPrinter(Printer* printer) { customPrinter_ = printer; }
  int BeepCount() const { return beeps_; }
  uint64_t ElapsedMs() const { return nowMs_; }
  // Moves the virtual clock on, as time passing outside the program.
  void Advance(uint64_t ms) { nowMs_ += ms; }
  void SetTimeOfDay(int hour, int minute, int second, int hundredths);
  void SetDate(CalendarDate date) { date_ = date; }

  bool IsMonochrome() const override { return monochrome_; }
  int EndRequest() const override { return endSignal_; }
  bool DisplayHidden() const override { return hidden_; }
  void SetEndAllowanceMs(int ms) override { allowances_.push_back(ms); }
  bool KeyReady() override;
  uint8_t ReadChar() override;
  void WaitForKey(int maxMs) override;
  TimeOfDay Now() override;
  CalendarDate Today() override { return date_; }
  uint64_t MonotonicMs() override { return nowMs_; }
  void SleepMs(int ms) override;
  void Beep() override { ++beeps_; }
  SerialPorts& Serial() override { return *serial_; }
  Printer& PrinterPort() override { return customPrinter_ != nullptr ? *customPrinter_ : printer_; }
  FileSystem& Files() override { return *files_; }

 private:
  struct Pause { int ms; };
  struct EndAt { int sig; };
  struct Hide { bool hidden; };
  // Takes the end requests and window changes at the front of the script.
  void TakeEvents();
  std::deque<std::variant<uint8_t, Pause, EndAt, Hide>> script_;
  int endSignal_ = 0;
  bool hidden_ = false;
  std::vector<int> allowances_;
  bool monochrome_ = false;
  int beeps_ = 0;
  uint64_t nowMs_ = 0;
  uint64_t dayStartMs_ = 9ull * 3600 * 1000;  // 09:00:00.00
  CalendarDate date_{1995, 9, 22};
  std::unique_ptr<SerialPorts> serial_;
  std::unique_ptr<FileSystem> files_;
  MemoryPrinter printer_;
  std::function<void()> refill_;
  Printer* customPrinter_ = nullptr;
};
