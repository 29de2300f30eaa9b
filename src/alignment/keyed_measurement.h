// One keyed measurement of the automatic alignment and the bench test:
// keyed, settled, read, the error queue read, de-keyed; the transmitter is
// off again whatever failed.
#pragma once

#include <string>
#include <utility>

#include "alignment/auto_alignment.h"
#include "radiolink/keying.h"
#include "screen/keyboard.h"

class KeyedMeasurement {
 public:
  KeyedMeasurement(InstrumentSession& session, const LowPortPlan& plan, AlignmentObserver& observer)
      : session_(session), plan_(plan), observer_(observer) {}

  // The plan's readings of the deviation averaged, in kHz; false with why.
  bool Deviation(double& khz, double& keyedS, std::string& why);

  // Keys, settles for the plan's time, runs body (its readings; false on a
  // fault of the test set), reads the error queue and de-keys. keyedS: how
  // long it was keyed. False with why.
  template <typename Body>
  bool Keyed(double& keyedS, std::string& why, Body body) {
    keyedS = 0;
    if (observer_.StopRequested()) return Stop(why);
    if (!KeyForMeasurement(true)) {
      // A key command that did not go through may still have keyed it.
      KeyForMeasurement(false);
      why = "the radio did not take the key command";
      return false;
    }
    const uint64_t on = NowMs();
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
    why = session_.FaultText();
    return false;
  }
  static bool Stop(std::string& why) {
    why = StopCause();
    return false;
  }

 private:
  static uint64_t NowMs();
  static double SecondsSince(uint64_t startMs);

  InstrumentSession& session_;
  const LowPortPlan& plan_;
  AlignmentObserver& observer_;
};
