// The PC printer as the printer BIOS offered it: a status byte and writing one
// character, which answers with the status after the write.
#pragma once

#include <cstdint>
#include <string>

// Status bits of the printer BIOS.
constexpr uint8_t kPrinterTimeout = 0x01;
constexpr uint8_t kPrinterIoError = 0x08;
constexpr uint8_t kPrinterSelected = 0x10;
constexpr uint8_t kPrinterOutOfPaper = 0x20;
constexpr uint8_t kPrinterAcknowledge = 0x40;
constexpr uint8_t kPrinterNotBusy = 0x80;

// Why the printer could not be opened: what the system said of its path,
// which the program puts into words.
enum class PrinterCause : uint8_t { None, Missing, NotWritable, InUse, Folder, NotConnected, Link, CannotOpen };

struct PrinterProblem {
  PrinterCause cause = PrinterCause::None;
  std::string path;
};

class Printer {
 public:
  virtual ~Printer() = default;
  virtual uint8_t Status() = 0;
  virtual uint8_t Write(uint8_t ch) = 0;
  // Why the printer could not be opened last; cause None when it could.
  virtual PrinterProblem Problem() const { return {}; }
};

// Printing into memory; tests read what was printed and set the status.
class MemoryPrinter : public Printer {
 public:
  uint8_t Status() override { return status; }
  uint8_t Write(uint8_t ch) override {
    if ((status & (kPrinterTimeout | kPrinterIoError | kPrinterOutOfPaper)) == 0) printed.push_back(static_cast<char>(ch));
    return status;
  }
  uint8_t status = kPrinterSelected | kPrinterNotBusy;
  std::string printed;
};
