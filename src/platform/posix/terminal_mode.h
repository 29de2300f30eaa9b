// The terminal's line settings: saved when the program takes the terminal
// over, made raw for key input, and put back at the end, also from a signal
// handler when the program fails.
#pragma once

#include <string_view>

// Remembers the settings of the terminal on fd; false when fd is no terminal.
bool SaveTerminalMode(int fd);
// Raw input: no line editing, no echo, no signals from keys and no flow
// control (so that Ctrl-Q and Ctrl-S arrive as keys), CR not translated.
void MakeInputRaw(int fd);
// The bytes that give the display on outFd back its normal state
// (attributes, cursor, main screen), sent by RestoreTerminalModeNow.
void SetTerminalRestoreBytes(int outFd, std::string_view bytes);
// Sends the restore bytes (without waiting on a terminal that takes no more
// output) and puts back the saved settings. Safe to call from a signal
// handler and more than once; does nothing before SaveTerminalMode.
void RestoreTerminalModeNow();
// Forgets the saved settings (after an orderly restore).
void ForgetTerminalMode();
