// Every subsystem's program-wide state back to its start values: called by
// start-up before anything else and by every test before it runs the program.
#pragma once

void ResetProgramState();
