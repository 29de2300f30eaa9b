// Stand-ins for operations whose real forms are still being built; each one
// is deleted from this file when its real definition lands.
#include "errors/critical_error.h"

// Without the box, a critical error fails the operation it arose in.
void InstallCriticalErrorHandler() {}
