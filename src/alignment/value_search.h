// How the automatic alignment picks the next value to try from what it has
// measured so far, on a response that rises with the value. Ours brackets
// the target and interpolates between the nearest measurements on either
// side (regula falsi on whole values), extrapolating with the slope fitted
// to every measurement until it has a bracket; the two others are the
// loops other benches use, kept for the benchmark.
#pragma once

#include <memory>
#include <string>
#include <vector>

struct SearchPoint {
  int value = 0;
  double measured = 0;
};

struct SearchGoal {
  int minimum = 0, maximum = 31;
  double target = 0, tolerance = 0;
  double stepGuess = 0.1;  // the response per step expected before any is measured
};

enum class SearchVerdict {
  Measure,      // measure at value next
  Within,       // the last measurement is within tolerance
  Unreachable,  // no whole value between minimum and maximum can be within tolerance
};

struct SearchStep {
  SearchVerdict verdict = SearchVerdict::Measure;
  int value = 0;
};

class ValueSearch {
 public:
  virtual ~ValueSearch() = default;
  virtual const char* Name() const = 0;
  // history: every measurement so far, oldest first, never empty.
  virtual SearchStep Next(const std::vector<SearchPoint>& history, const SearchGoal& goal) const = 0;
};

enum class SearchKind { Bracketing, OneStepSweep, Proportional };
std::unique_ptr<ValueSearch> MakeValueSearch(SearchKind kind);
