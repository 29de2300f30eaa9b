// The screen's words for what the automatic alignment and the bench test say
// in English, which the service record and vxlink's report keep as they are:
// the names of what is aligned or measured and their units, the stages, and
// the outcomes, these in the status lines' own style ("Within Tolerance.").
#pragma once

#include <string>

// The words of english in the configured language, as PC codes; an outcome
// of two parts ("...; value found restored") has the words of each. A text
// without words of its own (one that holds numbers or the test set's own
// answer) is shown as it is.
std::string ScreenWords(const std::string& english);
