// Signals while the program owns the terminal. Requests to end (every signal
// whose default ends a process and that tells nothing of the program's own
// state: SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2,
// SIGPIPE, the real-time signals ...) and window size changes only set a
// flag and wake the waits through a pipe: the program unwinds by itself, leaves the radio safe
// and gives the terminal back. Only when it has not ended within the
// allowance it last gave (the time its radio work still needs at the line's
// speed), or within kEndLimitMs of the first request however often the
// allowance was given again, are the terminal settings put back from a timer
// and the program ended; the guardian then leaves the radio safe. Further
// requests change nothing, so that none cuts a write in half.
// Failures (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP,
// std::terminate) put the terminal settings back and then take their usual
// course; the guardian process leaves the radio safe after them.
#pragma once

// The allowance until the program gives one.
constexpr int kDefaultEndAllowanceMs = 3000;
// The longest a program asked to end may go on: its own way out with a
// radio that stopped answering fits well inside it, and it is well inside
// what a person or a supervisor waits before a KILL.
constexpr int kEndLimitMs = 15000;

// The failure handlers go first of all, before the terminal changes.
void InstallFailureHandlers();
// The others (and a stop from outside ignored, and the file size limit's
// signal, so that a write past it fails as on a full disk) once the terminal
// is taken over; false when the wake-up pipe cannot be made.
bool InstallEndAndResizeHandlers();
// Puts back every handler found before (idempotent).
void RemoveTerminalSignalHandlers();

// The descriptor the waits poll: readable when a signal came.
int TerminalSignalFd();
// Empties the wake-up pipe.
void DrainTerminalSignals();
// The signal that asked the program to end, or 0.
int PendingEndSignal();
// Asks the program to end as this signal would (the terminal went away).
void RequestEndSignal(int sig);
// The time the program may still take once asked to end; after a request,
// counted from this call.
void SetEndAllowance(int ms);
// True once per window size change.
bool TakeWindowResize();
// Ends the process as the signal would (after the caller gave the terminal
// back); never returns.
[[noreturn]] void EndBySignal(int sig);
