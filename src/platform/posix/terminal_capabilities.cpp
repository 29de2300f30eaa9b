/*
 * Reads terminal descriptions through the terminfo library, which answers for one current terminal
 * held in a global. Load hands a description to an object, and the destructor frees it. Each query
 * first makes its own description current and leaves it so, which lets several objects be used in
 * turn, but other code that relies on cur_term must set it again.
 */
#include "platform/posix/terminal_capabilities.h"

// term.h turns many capability names into macros: it comes last.
#include <term.h>

namespace {

TERMINAL* AsTerminal(void* t) { return static_cast<TERMINAL*>(t); }

// The length of a padding mark ("$<2>", "$<5/>", "$<1.5*>") at the start of
// s, or 0.
size_t PaddingLength(std::string_view s) {
  if (s.size() < 4 || s[0] != '$' || s[1] != '<') return 0;
  size_t i = 2;
  const size_t digits = i;
  while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == '.')) ++i;
  if (i == digits) return 0;
  while (i < s.size() && (s[i] == '*' || s[i] == '/')) ++i;
  // "$<5/>" gives 5; text that does not close with '>' gives 0 and is copied as it is.
  return i < s.size() && s[i] == '>' ? i + 1 : 0;
}

}  // namespace

std::string WithoutPadding(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    if (const size_t pad = PaddingLength(s.substr(i)); pad > 0) {
      i += pad;
    } else {
      out.push_back(s[i++]);
    }
  }
  return out;
}

std::unique_ptr<TerminalCapabilities> TerminalCapabilities::Load(const char* type, int fd, std::string* error) {
  TERMINAL* before = cur_term;
  int err = 0;
  // With a null err, setupterm would print a message and end the program on failure.
  if (setupterm(type, fd, &err) != 0) {
    set_curterm(before);
    if (error != nullptr) *error = "is not known to this system";
    return nullptr;
  }
  TERMINAL* mine = cur_term;
  set_curterm(before);
  return std::unique_ptr<TerminalCapabilities>(new TerminalCapabilities(mine));
}

TerminalCapabilities::~TerminalCapabilities() {
  TERMINAL* before = cur_term;
  del_curterm(AsTerminal(terminal_));
  // If this description was the current one it has just been freed and must not be set again.
  if (before != AsTerminal(terminal_)) set_curterm(before);
}

std::string TerminalCapabilities::Raw(const char* name) const {
  set_curterm(AsTerminal(terminal_));
  const char* s = tigetstr(name);
  // terminfo answers null for a capability the type lacks and -1 for a name that is no string
  // capability.
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
  return s;
}

bool TerminalCapabilities::Flag(const char* name) const {
  set_curterm(AsTerminal(terminal_));
  return tigetflag(name) > 0;
}

int TerminalCapabilities::Number(const char* name) const {
  set_curterm(AsTerminal(terminal_));
  const int n = tigetnum(name);
  // Both negative answers, absent and not numeric, become -1.
  return n >= 0 ? n : -1;
}

std::string TerminalCapabilities::Put(const char* name) const { return WithoutPadding(Raw(name)); }

std::string TerminalCapabilities::Put(const char* name, int p1) const {
  const std::string s = Raw(name);
  // Padding is removed after the parameters are filled in, so tiparm gets the capability
  // unaltered.
  return s.empty() ? s : WithoutPadding(tiparm(s.c_str(), p1));
}

std::string TerminalCapabilities::Put(const char* name, int p1, int p2) const {
  const std::string s = Raw(name);
  return s.empty() ? s : WithoutPadding(tiparm(s.c_str(), p1, p2));
}

std::string TerminalCapabilities::PutSgr(const SgrAttributes& on) const {
  const std::string s = Raw("sgr");
  // sgr's nine parameters: standout, underline, reverse, blink, dim, bold,
  // invisible, protected, alternate character set.
  return s.empty() ? s
                   : WithoutPadding(tiparm(s.c_str(), 0, on.underline, on.reverse, on.blink, 0, on.bold, 0, 0, 0));
}
