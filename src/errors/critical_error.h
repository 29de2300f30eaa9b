// The answer to disk and printer trouble: a box over the screen that names the
// error and lets the user retry, fail the operation, or end the program.
#pragma once

// Installs the box as the platform's critical-error hook.
void InstallCriticalErrorHandler();
