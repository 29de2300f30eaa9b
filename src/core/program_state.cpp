/*
 * Holds the one ProgramState that the menus share.
 */
#include "core/program.h"

ProgramState gProgram;
