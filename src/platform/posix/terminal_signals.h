// Signals while the program owns the terminal. Requests to end (SIGINT,
// SIGTERM, SIGHUP) and window size changes only set a flag and wake the
// waits through a pipe, so that the terminal is given back outside the
// handler; should the program not reach a wait within kEndGraceSeconds, the
// terminal settings are put back from the handler and the program ends. A
// second request ends it at once. Failures (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT, SIGQUIT, SIGSYS, std::terminate) put the terminal settings back
// and then take their usual course.
#pragma once

constexpr unsigned kEndGraceSeconds = 5;

// The failure handlers go first of all, before the terminal changes.
void InstallFailureHandlers();
// The others once curses has set up its own (they replace those); false when
// the wake-up pipe cannot be made.
bool InstallEndAndResizeHandlers();
// Puts back every handler found before (idempotent).
void RemoveTerminalSignalHandlers();

// The descriptor the waits poll: readable when a signal came.
int TerminalSignalFd();
// Empties the wake-up pipe.
void DrainTerminalSignals();
// The signal that asked the program to end, or 0.
int PendingEndSignal();
// True once per window size change.
bool TakeWindowResize();
// Ends the process as the signal would (after the caller gave the terminal
// back); never returns.
[[noreturn]] void EndBySignal(int sig);
