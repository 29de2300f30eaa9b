// Keys as the program's key codes, the error beep, delays and the transmit
// time-out countdown. Every wait sleeps through the platform; none spins.
#pragma once

#include <cstdint>

enum KeyCode : uint8_t {
  KeyUp = 0,
  KeyDown = 1,
  KeyRight = 2,
  KeyLeft = 3,
  KeyLeave = 6,  // never a key: the screen is to be left
  KeyEnter = 7,
  KeyShiftF10 = 8,
  KeyN = 9,
  KeyTimeout = 11,  // the transmit time-out ran out
  KeyShiftF1 = 12,
  KeyF1 = 14,
  KeyF2 = 15,
  KeyF3 = 16,
  KeyF4 = 17,
  KeyF5 = 18,
  KeyF6 = 19,
  KeyF7 = 20,
  KeyF8 = 21,
  KeyF9 = 22,
  KeyF10 = 23,
  KeyStepUp = 24,
  KeyStepDown = 25,
  KeyNone = 26,  // never a key: nothing pending
  KeyTab = 27,
  KeyShiftTab = 28,
  KeyEscape = 29,
  KeyHome = 30,  // produced only by the line editor
  KeyPageUp = 31,
  KeyPageDown = 32,
  KeyDisplayHidden = 33,  // never a key: keyed while the screen cannot be seen
};

// The second argument of ReadKeyCode.
enum KeyInputMode : int {
  ArrowKeysMode = 1,       // arrows, digits 8 2 4 6 as arrows, Esc
  ArrowsOrAnyKeyMode = 5,  // arrows; any ordinary key ends the wait unread
  ChoiceKeysMode = 6,      // F1, F10 or N
  NavigationMode = 7,      // full navigation
  TimedNavigationMode = 8, // full navigation with the transmit time-out
};

struct KeyboardState {
  KeyCode CurrentKey = KeyNone;
  bool TxTimerRunning = false;
  int32_t TxTimeLeft = 0;       // hundredths of a second
  uint16_t LastHundredths = 0;  // ClockHundredths at the last countdown step
  bool EscapeTyped = false;     // since the last FlushKeyboard
  // The critical-error box was answered with "terminate".
  bool Terminating = false;
};
extern KeyboardState gKeyboard;
void ResetKeyboardState();

// The program is on its way out: asked to end (a signal, the terminal gone)
// or told to terminate from the critical-error box. Key waits then throw
// EndRequested (platform/platform.h), popups do not wait, delays are cut
// short and the transmitter is not keyed again.
bool EndingProgram();
// Ends the program from deep inside it, by way of every exit rule on the way
// out: throws EndRequested with signal 0.
[[noreturn]] void TerminateProgram();

// Empties the type-ahead, then waits for a key the mode accepts and stores its
// code in key. Refused keys beep and the wait goes on with key unchanged. In
// mode 8 a run-out transmit time-out gives KeyTimeout. Modes other than 1, 5,
// 6, 7 and 8 (and mode 5 for an ordinary character) end on the first key with
// key unchanged.
void ReadKeyCode(KeyCode& key, int mode);
// Discards up to 15 waiting characters, and forgets an Esc typed before.
void FlushKeyboard();
// For work that does not wait for keys (the radio link): true when Esc was
// typed since the program last waited for a key. Other keys typed meanwhile
// are dropped, as the next key wait would drop them. Never waits.
bool EscapeTypedSinceKeyWait();
// True when a character is ready; never waits. Like every key wait, it does
// a blanking whose time has come (ClearRegionLater).
bool KeyWaiting();
// Waits for one character: 0 then a scan code for an extended key.
uint8_t ReadRawChar();
char UpperCaseLetter(char c);

// The hundredths field of the time of day, 0..99.
int ClockHundredths();
// Waits ms div 10 hundredths of a second; below 10 returns at once.
void DelayMs(int ms);
// How long a key wait may sleep before it must look again: until the next
// step of the transmit countdown (and no later than its time-out) when
// countingDown, and no later than a status message is due to be cleared.
int KeyWaitMs(bool countingDown);
// One countdown step from LastHundredths to now; true when TxTimeLeft has run out.
bool CountDownTxTime();
// Every screen starts with the transmit time-out stopped and its clock unset;
// a de-keyed transmitter, a time-out and a screen's way out stop it the same.
void StopTxTimer();
// A transmitter keyed: the time-out counts down from hundredths.
void StartTxTimer(int32_t hundredths);
void Beep();
