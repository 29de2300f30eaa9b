/*
 * Averages the deviation readings taken inside one keying and judges, before each further reading,
 * whether the time cap leaves room for it. Deviation hands its loop to Keyed, which sets the time
 * marks CapReached works from.
 */
#include "alignment/keyed_measurement.h"

#include <algorithm>

#include "platform/platform.h"

namespace {
constexpr double kKhzPerHz = 1e-3;
}  // namespace

uint64_t KeyedMeasurement::NowMs() { return ThePlatform().MonotonicMs(); }

double KeyedMeasurement::SecondsSince(uint64_t startMs) { return static_cast<double>(NowMs() - startMs) / 1000.0; }

bool KeyedMeasurement::CapReached(std::string& why) {
  const uint64_t now = NowMs();
  // The first call after keying only sets the mark, so settling time is not counted as a reading.
  if (lastReadingAtMs_ > keyedAtMs_) lastReadingMs_ = std::max(lastReadingMs_, now - lastReadingAtMs_);
  lastReadingAtMs_ = now;
  // The longest reading so far stands for the next: 8 s keyed plus 2 s reaches a 10 s cap.
  if (static_cast<double>(now - keyedAtMs_ + lastReadingMs_) / 1000.0 < allowedS_) return false;
  why = kCapReached;
  return true;
}

bool KeyedMeasurement::Deviation(double& khz, double& keyedS, std::string& why) {
  return Keyed(keyedS, why, [&] {
    double sum = 0, low = 0, high = 0;
    for (int i = 0; i < plan_.readings; ++i) {
      if (observer_.StopRequested()) return Stop(why);
      if (CapReached(why)) return false;
      double hz = 0;
      if (!session_.ReadDeviation(hz)) return Fault(why);
      sum += hz;
      low = i == 0 ? hz : std::min(low, hz);
      high = i == 0 ? hz : std::max(high, hz);
    }
    // Readings that wander further apart than the tolerance cannot be
    // aligned on: the test set or the cable is not steady.
    if ((high - low) * kKhzPerHz > plan_.toleranceKhz) {
      why = "the test set's readings drift apart by more than the tolerance";
      return false;
    }
    khz = sum / plan_.readings * kKhzPerHz;
    return true;
  });
}
