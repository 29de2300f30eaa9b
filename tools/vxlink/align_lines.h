// The lines vxlink align and test print, in the configured language and in
// UTF-8: one a measurement as it is made, one an alignment row done, one a
// bench test line, and the last one, PASS or FAIL. Numbers keep the format
// they have in every language (their decimals, a '.' for the point).
#pragma once

#include <string>

#include "alignment/auto_alignment.h"

std::string TestSetLine(const std::string& identity, const std::string& family, const std::string& calibrationDue);
std::string RadioLine(const std::string& model, const std::string& serial);
// The test set could not be used: why (in the language's words), after "vxlink: ".
std::string TestSetFailedLine(const std::string& why);
// A stage, after "vxlink: " on standard error.
std::string StageLine(const std::string& stage);

std::string MeasuredLine(const AlignProgress& progress);
// The row's lines, each ending in '\n': a signal strength row has a line of
// each reading stored before its last. fault is the session's first, whose
// words the outcome may hold.
std::string FinishedLines(AlignKind kind, const AlignmentRow& row, const InstrumentProblem& fault = {});

// A bench test line: its name, level and unit filled out to columns as wide
// as the language's longest, in letters.
std::string BenchLine(const BenchTestLine& line);
std::string BenchTestLastLine(const BenchTestResult& test, const InstrumentProblem& fault = {});
