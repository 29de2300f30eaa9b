// The words of the automatic alignment and the bench test for vxlink's lines.
// The engine says its stages, outcomes and names in English, which the
// service record keeps; vxlink shows them in the configured language.
#pragma once

#include <string>
#include <vector>

#include "instrument/instrument_session.h"

// english in the configured language, in UTF-8. An outcome of parts joined
// by "; " has the words of each part; the numbers in a text are kept as they
// are. A text without words of its own (the test set's own answer, a fault
// it told) is shown as it is, but for what a terminal could take for a
// control, shown as '?'. A part that is the test set's fault as the engine
// keeps it (fault, the session's first) is in that fault's own words.
std::string EngineWords(const std::string& english, const InstrumentProblem* fault = nullptr);
// The English of every text with words of its own, each {slot} as it is.
std::vector<std::string> EnglishWithWords();
