// What a terminal type can do, from its terminfo description: the strings
// that move the cursor, set attributes and colours, erase and switch
// screens, and the flags that say how it wraps and erases. Only this file
// reads terminfo; the strings it hands out are formatted by terminfo's own
// parameter and padding code.
#pragma once

#include <memory>
#include <string>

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
  // The capability with its parameters filled in and padding applied, ready
  // to send; empty when the type lacks it.
  std::string Put(const char* name) const;
  std::string Put(const char* name, int p1) const;
  std::string Put(const char* name, int p1, int p2) const;
  // Attributes through sgr: standout, underline, reverse, blink, dim, bold,
  // invisible, protected, alternate character set.
  std::string PutSgr(bool underline, bool reverse, bool blink, bool bold) const;

  bool Flag(const char* name) const;
  // A numeric capability, or -1.
  int Number(const char* name) const;

 private:
  explicit TerminalCapabilities(void* terminal) : terminal_(terminal) {}
  std::string Padded(const char* formatted) const;
  void* terminal_;  // terminfo's TERMINAL, kept current while it is used
};
