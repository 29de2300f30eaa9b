// The words of what the service record keeps in English (what an alignment
// aligned or a bench test measured, its unit, how it ended) for the job
// sheet, the history and the radio report in the configured language.
#pragma once

#include <string>

// english in the configured language as PC codes: a bench test's line by its
// measurement, frequency and level, the rest as the alignment screens say
// it. In English, and for words no table holds, english as recorded.
std::string ReportWords(const std::string& english);
