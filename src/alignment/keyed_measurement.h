// One keyed measurement of the automatic alignment and the bench test:
// keyed, settled, read, the error queue read, de-keyed; the transmitter is
// off again whatever failed.
#pragma once

#include <string>
#include <utility>

#include "alignment/alignment_words.h"
#include "alignment/auto_alignment.h"
#include "radiolink/keying.h"
#include "screen/keyboard.h"

class KeyedMeasurement {
 public:
  KeyedMeasurement(InstrumentSession& session, const LowPortPlan& plan, AlignmentObserver& observer)
      : session_(session), plan_(plan), observer_(observer) {}

  // The plan's readings of the deviation averaged, in kHz; false with why.
  bool Deviation(double& khz, double& keyedS, std::string& why);

  // The keyed time the next keying may take at most: the rest of the
  // plan's cap. A keying that cannot even settle within it is not made;
  // one that reaches it stops reading and de-keys.
  void AllowKeyedS(double seconds) { allowedS_ = seconds; }
  // Between readings: true (with why) when another reading, as long as
  // the last one took, would keep the transmitter keyed past the cap.
  bool CapReached(std::string& why);

  // Keys, settles for the plan's time, runs body (its readings; false on a
  // fault of the test set), reads the error queue and de-keys. keyedS: how
  // long it was keyed. False with why.
  template <typename Body>
  bool Keyed(double& keyedS, std::string& why, Body body) {
    keyedS = 0;
    if (observer_.StopRequested()) return Stop(why);
    if (plan_.settleMs / 1000.0 >= allowedS_) {
      why = kCapReached;
      return false;
    }
    if (!KeyForMeasurement(true)) {
      // A key command that did not go through may still have keyed it.
      KeyForMeasurement(false);
      why = "the radio did not take the key command";
      return false;
    }
    const uint64_t on = NowMs();
    keyedAtMs_ = lastReadingAtMs_ = on;
    lastReadingMs_ = 0;
    DelayMs(plan_.settleMs);
    bool ok = body();
    if (ok && !session_.CheckErrors()) ok = Fault(why);
    const bool off = KeyForMeasurement(false);
    keyedS = SecondsSince(on);
    if (!off) {
      why = "the radio did not take the de-key command";
      return false;
    }
    if (!ok && why.empty()) Fault(why);
    return ok;
  }

  bool Fault(std::string& why) {
    why = FaultOutcome(session_);
    return false;
  }
  static bool Stop(std::string& why) {
    why = StopCause();
    return false;
  }

 private:
  static constexpr const char* kCapReached = "keyed-time cap reached outside tolerance";
  static uint64_t NowMs();
  static double SecondsSince(uint64_t startMs);

  InstrumentSession& session_;
  const LowPortPlan& plan_;
  AlignmentObserver& observer_;
  double allowedS_ = 1e9;
  uint64_t keyedAtMs_ = 0, lastReadingAtMs_ = 0, lastReadingMs_ = 0;
};
