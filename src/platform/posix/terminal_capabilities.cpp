#include "platform/posix/terminal_capabilities.h"

// term.h turns many capability names into macros: it comes last.
#include <term.h>

namespace {

// tputs hands its output to a function of one character.
std::string* gSink = nullptr;

int AppendToSink(int c) {
  gSink->push_back(static_cast<char>(c));
  return c;
}

TERMINAL* AsTerminal(void* t) { return static_cast<TERMINAL*>(t); }

}  // namespace

std::unique_ptr<TerminalCapabilities> TerminalCapabilities::Load(const char* type, int fd, std::string* error) {
  TERMINAL* before = cur_term;
  int err = 0;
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
  if (before != AsTerminal(terminal_)) set_curterm(before);
}

std::string TerminalCapabilities::Raw(const char* name) const {
  set_curterm(AsTerminal(terminal_));
  const char* s = tigetstr(name);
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
  return n >= 0 ? n : -1;
}

std::string TerminalCapabilities::Padded(const char* formatted) const {
  std::string out;
  if (formatted == nullptr) return out;
  set_curterm(AsTerminal(terminal_));
  gSink = &out;
  tputs(formatted, 1, AppendToSink);
  gSink = nullptr;
  return out;
}

std::string TerminalCapabilities::Put(const char* name) const {
  const std::string s = Raw(name);
  return s.empty() ? s : Padded(s.c_str());
}

std::string TerminalCapabilities::Put(const char* name, int p1) const {
  const std::string s = Raw(name);
  return s.empty() ? s : Padded(tiparm(s.c_str(), p1));
}

std::string TerminalCapabilities::Put(const char* name, int p1, int p2) const {
  const std::string s = Raw(name);
  return s.empty() ? s : Padded(tiparm(s.c_str(), p1, p2));
}

std::string TerminalCapabilities::PutSgr(bool underline, bool reverse, bool blink, bool bold) const {
  const std::string s = Raw("sgr");
  return s.empty() ? s : Padded(tiparm(s.c_str(), 0, underline, reverse, blink, 0, bold, 0, 0, 0));
}
