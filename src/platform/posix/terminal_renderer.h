// Shows the video grid on the terminal: PC glyphs as Unicode, PC attributes
// as colours, the cursor, and a plain request for a larger window when the
// terminal is smaller than 80 x 25. The terminal's description comes from
// terminfo; what is sent is the least that makes the terminal show the grid
// (the canvas keeps what it shows).
#pragma once

#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/posix/terminal_attributes.h"
#include "platform/posix/terminal_keys.h"
#include "platform/video_grid.h"

class TerminalRenderer {
 public:
  TerminalRenderer();
  ~TerminalRenderer();

  // Takes over the terminal of in and out (raw input, no echo, its full
  // screen) with TERM's description; unicode chooses Unicode glyphs over
  // ASCII stand-ins. Returns false with the reason in *error when the
  // terminal type is not known or cannot place the cursor; nothing is
  // changed then.
  bool Start(FILE* in, FILE* out, bool unicode, std::string* error);
  // Clears the screen and gives the terminal back as it was found
  // (idempotent).
  void Stop();
  bool Started() const;

  // Sends what changed in the grid since the last call (all of it after a
  // resize) and places the cursor; with too small a window, the request for
  // a larger one instead.
  void Present(const VideoGrid& grid);
  // Takes the terminal's new size; everything is drawn anew by Present.
  void Resize();
  bool WindowLargeEnough() const;
  // The request for a larger window in the words given (English without).
  void SetTooSmallWords(std::function<std::array<std::string, 3>(int cols, int rows)> words);
  TerminalColours Colours() const;
  void Bell();

  // The key strings of the terminal's description, then the common ones.
  std::vector<KeyBinding> KeyBindings() const;
  // Bytes that reset attributes, show the cursor and leave the alternate
  // screen, for giving the terminal back from a signal handler.
  std::string RestoreBytes() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
