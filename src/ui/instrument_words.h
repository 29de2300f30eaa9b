// The test set's reasons in words from the text tables: why an address, a
// readable file (instrument definitions, test plan, the bench's settings) or
// a link is not taken, and the session's first fault. What came from outside
// (a path, a command of the definitions, the test set's answer) is put in
// printable and cut.
#pragma once

#include <string>

#include "instrument/instrument_address.h"
#include "instrument/instrument_session.h"
#include "instrument/toml_problem.h"

// The status line's second line, after its blank: PC codes, at most this
// many characters. A reason whose sentence is longer has shorter words of
// its own there.
inline constexpr size_t kReasonWordsWidth = 36;

// Who reads a sentence: the technician at a terminal (UTF-8, the configured
// language), or the service record and the engine's outcomes (English, as
// the record keeps every name).
enum class ReasonFor { Terminal, Record };

// The sentences, e.g. "a VXI-11 device is inst0 to inst99",
// "VX27.PLAN.TOML:4: duty_cycle must be a number from 0.05 to 1",
// "no answer to MEAS:AFR:FM? in 3000 ms"; "" for a fault None.
std::string AddressFaultSentence(AddressFault fault, ReasonFor reader = ReasonFor::Terminal);
std::string TomlProblemSentence(const TomlProblem& problem, ReasonFor reader = ReasonFor::Terminal);
// Why the link an address names could not be opened.
std::string LinkOpenSentence(const InstrumentAddress& address, ReasonFor reader = ReasonFor::Terminal);
std::string InstrumentProblemSentence(const InstrumentProblem& problem, ReasonFor reader = ReasonFor::Terminal);

// The same for the screen: the sentence as PC codes where it fits
// kReasonWordsWidth, else the shorter words (a file by its name alone); cut
// at width, should what came from outside make them longer.
std::string AddressFaultWords(AddressFault fault, size_t width = kReasonWordsWidth);
std::string TomlProblemWords(const TomlProblem& problem, size_t width = kReasonWordsWidth);
std::string LinkOpenWords(const InstrumentAddress& address, size_t width = kReasonWordsWidth);
std::string InstrumentProblemWords(const InstrumentProblem& problem, size_t width = kReasonWordsWidth);
// The session fault's sentence as PC codes in the configured language, for
// the screen's outcome lines, which show the engine's English in its words.
std::string InstrumentProblemScreenSentence(const InstrumentProblem& problem);
