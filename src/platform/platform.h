// The PC as the program sees it: video grid, keyboard, clock, speaker, serial
// ports, printer and files. Two worlds implement it: the terminal and devices
// of a Linux machine (platform/posix) and a headless one for tests
// (platform/headless). Nothing above this layer knows which one runs.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/video_grid.h"

class SerialPorts;  // platform/serial_ports.h
class Printer;      // platform/printer.h
class FileSystem;   // platform/file_system.h

struct TimeOfDay {
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

struct CalendarDate {
  int year = 1995, month = 1, day = 1;
};

// Thrown by WaitForKey once the program has been asked to end (an end
// signal, the terminal gone): the key waits give way, so that the program
// unwinds through the radio screen's exit rules to its own shutdown.
struct EndRequested {
  int signal = 0;
};
// EndRequested's signal when the technician ended the program where no screen
// could be drawn (the window too small): an orderly end, exit code 0.
constexpr int kEndedByTechnician = -1;

class Platform {
 public:
  virtual ~Platform() = default;

  // Video: the grid is the truth; the real world shows it on the terminal
  // whenever the program waits (a key, a sleep).
  VideoGrid& Video() { return video_; }
  // Shows what has been drawn at once, for code about to be busy without
  // waiting (a radio exchange behind a status message); the waits show it
  // by themselves.
  virtual void Present() {}
  // Shows the grid as it is now, ahead of a long wait that is neither a key
  // wait nor a sleep (a radio exchange), as the video BIOS would have.
  virtual void ShowNow() {}
  // True when the display has no colours (the equipment word's monochrome bit).
  virtual bool IsMonochrome() const = 0;
  // True while the screen cannot be seen (a window too small to show it).
  virtual bool DisplayHidden() const { return false; }
  // The three lines shown while the window is too small, for its size now,
  // in the language in use: the layers that hold the words give them.
  using TooSmallWords = std::function<std::array<std::string, 3>(int cols, int rows)>;
  virtual void SetTooSmallWords(TooSmallWords /*words*/) {}

  // Keyboard, in the PC's terms: a character or 0 followed by a scan code.
  // KeyReady never blocks; ReadChar sleeps until a character is there.
  virtual bool KeyReady() = 0;
  virtual uint8_t ReadChar() = 0;
  // Sleeps until a character is ready or maxMs have passed; never spins.
  // Throws EndRequested once an end was requested.
  virtual void WaitForKey(int maxMs) = 0;

  // The signal the program was asked to end with (SIGHUP for a terminal
  // that went away), or 0. Once made, a request stays.
  virtual int EndRequest() const { return 0; }
  // How long the program needs from now to leave the radio safe should it
  // be asked to end; the real world ends the program by force when that
  // much time has passed after a request.
  virtual void SetEndAllowanceMs(int /*ms*/) {}

  // Clock. The time of day moves on while the program waits or sleeps.
  virtual TimeOfDay Now() = 0;
  virtual CalendarDate Today() = 0;
  // Milliseconds since an arbitrary start; never goes back.
  virtual uint64_t MonotonicMs() = 0;
  virtual void SleepMs(int ms) = 0;

  // The error tone.
  virtual void Beep() = 0;

  virtual SerialPorts& Serial() = 0;
  virtual Printer& PrinterPort() = 0;
  virtual FileSystem& Files() = 0;

  // Puts the terminal back as it was found (idempotent); called at exit and
  // by the critical-error box before it ends the program.
  virtual void Shutdown() {}

 protected:
  VideoGrid video_;
};

// The platform the program runs on; set once at start (or by a test).
Platform& ThePlatform();
void SetPlatform(Platform* platform);
