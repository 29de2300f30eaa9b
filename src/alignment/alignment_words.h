// The screen's words for what the automatic alignment and the bench test say
// in English, which the service record keeps as they are (its reports show
// them in these words, core/report_words.*):
// the names of what is aligned or measured and their units, the stages, and
// the outcomes, these in the status lines' own style ("Within Tolerance.").
#pragma once

#include <string>

#include "instrument/instrument_session.h"

// The words of english in the configured language, as PC codes; an outcome
// of two parts ("...; value found restored") has the words of each. A text
// without words of its own (one that holds numbers or the test set's own
// answer) is shown as it is.
std::string ScreenWords(const std::string& english);
// The words of english where a part of it is the session's fault, as
// FaultOutcome said it: that part in the session fault's own words.
std::string ScreenWords(const std::string& english, const InstrumentProblem& fault);
// The session's first fault in English, as the engine's outcomes and the
// service record keep it.
std::string FaultOutcome(const InstrumentSession& session);
