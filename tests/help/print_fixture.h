// A printer whose status the test scripts, that can fail after a number of
// characters, and that lets the test act as characters arrive; and the
// fixture of the printing tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "headless_test.h"
#include "help/printing.h"
#include "platform/platform.h"
#include "platform/printer.h"

class ScriptedPrinter : public Printer {
 public:
  // Answers statuses in turn, then the last one again.
  uint8_t Status() override {
    const uint8_t s = statuses.empty() ? kReady : statuses[std::min(statusCalls, statuses.size() - 1)];
    ++statusCalls;
    if (onStatus) onStatus(statusCalls);
    return s;
  }
  // Takes characters until failAfter of them went out, then answers failWith.
  uint8_t Write(uint8_t ch) override {
    if (failAfter >= 0 && static_cast<int>(printed.size()) >= failAfter) return failWith;
    printed.push_back(static_cast<char>(ch));
    if (onWrite) onWrite(printed.size());
    return kReady;
  }

  static constexpr uint8_t kReady = kPrinterSelected | kPrinterNotBusy;
  std::vector<uint8_t> statuses;
  size_t statusCalls = 0;
  int failAfter = -1;
  uint8_t failWith = kReady;
  std::string printed;
  std::function<void(size_t)> onStatus, onWrite;
};

class PrintTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    printer_ = ScriptedPrinter{};
    World().SetPrinter(&printer_);
  }
  void TearDown() override {
    World().SetPrinter(nullptr);
    HeadlessTest::TearDown();
  }

  // The printed text cut at CR LF; a missing final line end leaves a last part.
  std::vector<std::string> PrintedLines() const {
    std::vector<std::string> lines;
    const std::string& p = printer_.printed;
    size_t start = 0;
    for (size_t end = p.find("\r\n"); end != std::string::npos; end = p.find("\r\n", start)) {
      lines.push_back(p.substr(start, end - start));
      start = end + 2;
    }
    if (start < p.size()) lines.push_back(p.substr(start));
    return lines;
  }

  // s followed by blanks up to (not including) paper column.
  static std::string UpTo(std::string s, size_t column) {
    if (s.size() < column - 1) s.append(column - 1 - s.size(), ' ');
    return s;
  }

  static std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
  }
  std::string StatusLine() const { return Trimmed(ScreenText(4, 42, 38)); }
  std::string PromptLine() const { return Trimmed(ScreenText(2, 42, 38)); }

  ScriptedPrinter printer_;
};
