// The answer to disk and printer trouble: a box over the screen that names the
// error and lets the user retry, fail the operation, or end the program.
//
// F2 retries when the error has advice (codes 19, 21, 25 to 28); F10 then
// fails the operation, so that its caller gets its ordinary failure result.
// For any other code (31 among them) the box shows the error's class, action
// and locus for the support line, and F10 ends the program: the terminal and
// the serial ports are put back and the exit status is kSystemFailureExitCode.
#pragma once

#include <cstdint>
#include <string>

// The exit status of a program ended from the box.
constexpr int kSystemFailureExitCode = 3;

// What DOS's get-extended-error service reported, as the platform tells it.
struct ExtendedErrorInfo {
  uint16_t Code = 0;
  uint16_t Class = 0;
  uint16_t Action = 0;
  uint16_t Locus = 0;
};

// The DOS answers.
enum CriticalErrorAnswerCode : uint16_t { AnswerRetry = 1, AnswerTerminate = 2, AnswerFail = 3 };

struct CriticalErrorState {
  ExtendedErrorInfo ExtendedError;  // of the last error
  bool RetryAllowed = false, FailAllowed = false, TerminateAllowed = false;  // of the current error
  uint8_t CriticalErrorFailed = 0;   // 1 when the user let the last operation fail
  uint16_t CriticalErrorAnswer = 0;  // the last answer given
};
extern CriticalErrorState gCriticalErrors;
// Start values, and no handler installed.
void ResetCriticalErrorState();

// Installs the box as the platform's critical-error hook.
void InstallCriticalErrorHandler();

// The class, recommended action and locus DOS gave with an extended error
// code, for a disk or (onPrinter) the printer.
ExtendedErrorInfo ExtendedErrorFor(int dosCode, bool onPrinter);

// Shows the box for the error and waits for the answer; returns AnswerRetry
// or AnswerFail. On AnswerTerminate it does not return: the program unwinds
// to its shutdown (TerminateProgram) and ends with kSystemFailureExitCode.
CriticalErrorAnswerCode CriticalErrorHandler(int dosCode, bool onPrinter);

// After a "terminate": the line that names the error, for the plain
// terminal; otherwise empty.
std::string SystemFailureText();
