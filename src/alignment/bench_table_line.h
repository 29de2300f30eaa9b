// One line of the bench test's table, as the screen and the paper show it,
// in the columns of its heading (bench.heading): the frequency, what was
// measured (at which level), the measurement and its unit, the limits and
// the line's result.
#pragma once

#include <string>

#include "alignment/auto_alignment.h"

std::string BenchTableLine(const BenchTestLine& line);
