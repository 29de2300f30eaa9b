// The program from start-up to shutdown, and the state the menus share.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct ProgramState {
  // 1 nothing pending; 3 codeplug changes neither programmed nor saved.
  uint8_t CodeplugState = 1;
  // The three working blocks the menus use, allocated once and kept.
  std::unique_ptr<uint8_t[]> WorkBuffer1, WorkBuffer2, WorkBuffer3;
  // The signal the program was asked to end with, once it has unwound; 0
  // for an orderly end or a critical error's "terminate".
  int EndSignal = 0;
  // The shop record's server as VXTOOL.INI holds it, while PC CONFIG edits it.
  std::string ShopRecordServer;
};

extern ProgramState gProgram;

// Runs the whole program; the exit code (0 on every orderly path). An end
// request unwinds it through the radio screen's exit rules to the shutdown;
// EndSignal then names the signal to end with (the exit code is 128 plus
// it), and a critical error's "terminate" gives kSystemFailureExitCode.
int RunProgram();
// Obtains the three working blocks; false when one could not be had (those
// already obtained stay).
bool AllocateWorkBuffers();
// The sign-on screen: waits for one key (both halves of an extended key).
void ShowSignOn();
void WriteCentredLine(std::string_view text);
