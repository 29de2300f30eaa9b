// What a terminal type can do, from its terminfo description: the strings
// that move the cursor, set attributes and colours, erase and switch
// screens, and the flags that say how it wraps and erases. Only this file
// reads terminfo; the strings it hands out are formatted by terminfo's own
// parameter code (tiparm).
#pragma once

#include <memory>
#include <string>
#include <string_view>

// s without terminfo's padding marks ("$<2>", "$<5/>"): the delays they ask
// for were for real terminals on slow lines; the emulators and consoles of
// today need none, and sent raw (or as NUL bytes) they only cost.
std::string WithoutPadding(std::string_view s);

// The attributes the screen sets through sgr, by name; the others sgr knows
// (standout, dim, invisible, protected, the alternate character set) stay off.
struct SgrAttributes {
  bool underline = false, reverse = false, blink = false, bold = false;
  bool operator==(const SgrAttributes&) const = default;
};

class TerminalCapabilities {
 public:
  // The description of type (TERM when null) for the terminal on fd; null
  // with the reason in *error when the type is not known.
  static std::unique_ptr<TerminalCapabilities> Load(const char* type, int fd, std::string* error);
  ~TerminalCapabilities();
  TerminalCapabilities(const TerminalCapabilities&) = delete;
  TerminalCapabilities& operator=(const TerminalCapabilities&) = delete;

  // A string capability by its terminfo name; empty when the type lacks it.
  std::string Raw(const char* name) const;
  bool Has(const char* name) const { return !Raw(name).empty(); }
  // The capability with its parameters filled in, without padding, ready to
  // send; empty when the type lacks it.
  std::string Put(const char* name) const;
  std::string Put(const char* name, int p1) const;
  std::string Put(const char* name, int p1, int p2) const;
  // sgr with these attributes on and every other off; empty when the type
  // lacks sgr.
  std::string PutSgr(const SgrAttributes& on) const;

  bool Flag(const char* name) const;
  // A numeric capability, or -1.
  int Number(const char* name) const;

 private:
  explicit TerminalCapabilities(void* terminal) : terminal_(terminal) {}
  void* terminal_;  // terminfo's TERMINAL, kept current while it is used
};
