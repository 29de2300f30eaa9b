#include "alignment/value_search.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

bool Within(const SearchPoint& p, const SearchGoal& g) { return std::fabs(p.measured - g.target) <= g.tolerance; }

bool Measured(const std::vector<SearchPoint>& h, int value) {
  return std::any_of(h.begin(), h.end(), [value](const SearchPoint& p) { return p.value == value; });
}

// The slope of a straight line through every measurement (least squares);
// the guess while fewer than two values are measured or the fit does not
// rise (noise on a short span).
double FittedSlope(const std::vector<SearchPoint>& h, double guess) {
  double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (const SearchPoint& p : h) {
    n += 1;
    sx += p.value;
    sy += p.measured;
    sxx += static_cast<double>(p.value) * p.value;
    sxy += p.value * p.measured;
  }
  const double d = n * sxx - sx * sx;
  if (d <= 0) return guess;
  const double slope = (n * sxy - sx * sy) / d;
  return slope > guess / 4 ? slope : guess;
}

class BracketingSearch : public ValueSearch {
 public:
  const char* Name() const override { return "bracketing (ours)"; }
  SearchStep Next(const std::vector<SearchPoint>& h, const SearchGoal& g) const override {
    if (Within(h.back(), g)) return {SearchVerdict::Within, h.back().value};
    // The nearest measurement below the target and above it.
    std::optional<SearchPoint> below, above;
    for (const SearchPoint& p : h) {
      if (p.measured < g.target && (!below || p.value > below->value)) below = p;
      if (p.measured > g.target && (!above || p.value < above->value)) above = p;
    }
    int next = 0;
    if (below && above && below->value < above->value) {
      if (above->value - below->value <= 1) return {SearchVerdict::Unreachable, h.back().value};
      const double span = above->measured - below->measured;
      const double at = below->value + (g.target - below->measured) * (above->value - below->value) / span;
      next = std::clamp(static_cast<int>(std::lround(at)), below->value + 1, above->value - 1);
    } else {
      // All on one side (or noise crossed the two): extrapolate from the
      // nearest measurement with the radio's own slope.
      const SearchPoint& from = below && (!above || below->value >= above->value) ? *below : *above;
      const double slope = FittedSlope(h, g.stepGuess);
      const double steps = (g.target - from.measured) / slope;
      int move = static_cast<int>(std::lround(steps));
      if (move == 0) move = steps > 0 ? 1 : -1;
      next = std::clamp(from.value + move, g.minimum, g.maximum);
      if (next == from.value) return {SearchVerdict::Unreachable, h.back().value};
    }
    // A value measured before (noise) is not measured again: the next one
    // towards the target instead.
    const int direction = h.back().measured < g.target ? 1 : -1;
    while (Measured(h, next)) {
      next += direction;
      if (next < g.minimum || next > g.maximum) return {SearchVerdict::Unreachable, h.back().value};
    }
    return {SearchVerdict::Measure, next};
  }
};

// One step at a time towards the target, as by hand.
class OneStepSweep : public ValueSearch {
 public:
  const char* Name() const override { return "one-step sweep"; }
  SearchStep Next(const std::vector<SearchPoint>& h, const SearchGoal& g) const override {
    const SearchPoint& last = h.back();
    if (Within(last, g)) return {SearchVerdict::Within, last.value};
    const int direction = last.measured < g.target ? 1 : -1;
    // Crossed the target without landing within tolerance.
    if (h.size() > 1 && (h[h.size() - 2].measured < g.target) != (last.measured < g.target)) {
      return {SearchVerdict::Unreachable, last.value};
    }
    const int next = last.value + direction;
    if (next < g.minimum || next > g.maximum) return {SearchVerdict::Unreachable, last.value};
    return {SearchVerdict::Measure, next};
  }
};

// A proportional loop with a gain below one (damped against noise), at
// least one step a pass.
class ProportionalLoop : public ValueSearch {
 public:
  const char* Name() const override { return "proportional loop"; }
  SearchStep Next(const std::vector<SearchPoint>& h, const SearchGoal& g) const override {
    constexpr double kGain = 0.5;
    const SearchPoint& last = h.back();
    if (Within(last, g)) return {SearchVerdict::Within, last.value};
    const double steps = kGain * (g.target - last.measured) / g.stepGuess;
    int move = static_cast<int>(std::lround(steps));
    if (move == 0) move = steps > 0 ? 1 : -1;
    const int next = std::clamp(last.value + move, g.minimum, g.maximum);
    if (next == last.value) return {SearchVerdict::Unreachable, last.value};
    return {SearchVerdict::Measure, next};
  }
};

}  // namespace

std::unique_ptr<ValueSearch> MakeValueSearch(SearchKind kind) {
  switch (kind) {
    case SearchKind::OneStepSweep: return std::make_unique<OneStepSweep>();
    case SearchKind::Proportional: return std::make_unique<ProportionalLoop>();
    case SearchKind::Bracketing: break;
  }
  return std::make_unique<BracketingSearch>();
}
