// Why the guardian could not be started, in the configured language.
#pragma once

#include <string>

#include "platform/guardian.h"

// The sentence in UTF-8 for the terminal, with the system's reason, e.g.
// "cannot start the guardian: Resource temporarily unavailable"; "" when
// the step is None.
std::string GuardianProblemSentence(const GuardianProblem& problem);
