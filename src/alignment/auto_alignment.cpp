/*
 * Searches for the low-port value whose measured deviation lies within the plan's tolerance, and
 * puts the value found back when the search fails. AlignLowPort fills the row's fixed fields, runs
 * Align inside a radio visit, calls PutBack if the row did not pass, and records the row last. The
 * bytes to be written stand in gAlignment.AlignmentBlock, while the RadioBlock tracks what the
 * radio acknowledged; ReadAlignmentBlock must fill both before Program may write. StopCause and
 * PutTestSetBack supply wording for outcomes.
 */
#include "alignment/auto_alignment.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "alignment/alignment_block.h"
#include "alignment/keyed_measurement.h"
#include "alignment/low_port_keying.h"
#include "platform/platform.h"
#include "radiolink/keying.h"
#include "radiolink/link_cancel.h"
#include "radiolink/radio_guard.h"
#include "radiolink/radio_memory_map.h"
#include "radiolink/radio_screen_visit.h"
#include "record/service_record.h"
#include "screen/keyboard.h"

namespace {

constexpr int kTestChannel = 0;

// State of one alignment, shared by Align, PutBack and the visit's callbacks. The block's length
// is the checksum's offset, since the checksum covers the bytes before it.
struct LowPortRun {
  RadioBlock block{kRadioLowPortBlock, kLowPortChecksumOffset, kRadioLowPortBlockSize};
  AlignmentRow row;
  std::vector<SearchPoint> history;
};

// The value into the radio with its checksum, as the screen writes it.
bool Program(LowPortRun& r, int value) {
  // Nothing is sent when the radio already acknowledged this value, so the first pass, which
  // measures the value found, writes nothing. A value whose write went unanswered is sent again
  // even if it is the same.
  if (r.block.InRadio[kLowPortValueOffset] == value && !r.block.Unsure[kLowPortValueOffset]) return true;
  gAlignment.AlignmentBlock[kLowPortValueOffset] = static_cast<uint8_t>(value);
  return WriteAlignmentByte(r.block, gAlignment.AlignmentBlock, kLowPortValueOffset);
}

// A failure while the program is asked to end comes of the end: the end
// is what the record tells.
void Fail(AlignmentRow& row, const std::string& why) {
  row.passed = false;
  // The first reason stays; a later failure does not replace it.
  if (row.outcome.empty()) row.outcome = EndingProgram() ? StopCause() : why;
}

void Align(InstrumentSession& session, const AutoAlignRun& run, AlignmentObserver& observer, LowPortRun& r) {
  const LowPortPlan& plan = run.plan;
  AlignmentRow& row = r.row;
  observer.Stage("reading the low-port block");
  if (!ReadAlignmentBlock(r.block, gAlignment.AlignmentBlock)) return Fail(row, "the low-port block could not be read");
  if (!r.block.ChecksumMatches) {
    return Fail(row, "the low-port block does not match its checksum; nothing written (align it by hand)");
  }
  const auto& b = gAlignment.AlignmentBlock;
  if (b[kLowPortValueOffset] > kLowPortMaximum) return Fail(row, "the radio holds a value above 31; nothing written");
  // Taken only after the check against 31, because PutBack writes this number into the radio
  // again.
  row.asFoundValue = b[kLowPortValueOffset];
  row.asLeftValue = row.asFoundValue;
  // The block as read, checksum byte included, is handed over before the first trial value.
  // GuardedSearchEnded follows only on success or once the value found is back.
  GuardedSearchBegins(r.block.Address, std::span(r.block.AsRead).first(static_cast<size_t>(r.block.Length) + 1));
  // For the minimum, limits of 5 and 8 with 12 found give 8; with 3 found they give 3, so that the
  // search range includes the starting value.
  SearchGoal goal;
  // The screen's lowest typed value, or lower where the radio already holds less.
  goal.minimum = std::min<int>({b[kLowPortLowerLimit1] > b[kLowPortLowerLimit2] ? b[kLowPortLowerLimit1]
                                                                                  : b[kLowPortLowerLimit2],
                                row.asFoundValue, kLowPortMaximum});
  goal.maximum = kLowPortMaximum;
  goal.target = plan.targetKhz;
  goal.tolerance = plan.toleranceKhz;
  goal.stepGuess = plan.stepKhz;

  observer.Stage("setting up the test channel and the test set");
  if (!PrepareLowPortKeying(false, kTestChannel)) {
    return Fail(row, "the radio could not be set up for keying on its test channel");
  }
  const double mhz = TestFrequency(kTestChannel, FrequencyFrom::Radio);
  if (!session.SetReceiverFrequency(mhz * 1e6) || !session.SetDeviationFilter()) return Fail(row, FaultOutcome(session));

  std::unique_ptr<ValueSearch> search = MakeValueSearch(run.search);
  KeyedMeasurement measure(session, plan, observer);
  // Seconds off for each second keyed: a duty cycle of 0.25 gives 3, so 2 s keyed is followed by
  // 6000 ms off. The duty cycle must be above 0.
  const double offFactor = 1.0 / plan.dutyCycle - 1.0;
  int value = row.asFoundValue;
  double lastKeyedS = 0;
  for (int pass = 1;; ++pass) {
    // The duty cycle: as long off as the last keying needs.
    if (pass > 1) DelayMs(static_cast<int>(std::ceil(lastKeyedS * offFactor * 1000.0)));
    // Asked to stop while off: no further trial value goes to the radio.
    if (pass > 1 && observer.StopRequested()) return Fail(row, StopCause());
    // The cap is kept: no keying that could take the alignment past it.
    if (pass > 1 && row.keyedS + lastKeyedS > plan.maxKeyedS) return Fail(row, "keyed-time cap reached outside tolerance");
    if (!Program(r, value)) return Fail(row, "the value could not be written to the radio");
    double khz = 0, keyedS = 0;
    std::string why;
    // The measurement gets only what is left of the cap: with 30 s allowed and 12 s used, 18 s.
    measure.AllowKeyedS(plan.maxKeyedS - row.keyedS);
    const bool ok = measure.Deviation(khz, keyedS, why);
    // Counted before the result is looked at, because a failed measurement has keyed the
    // transmitter too.
    row.keyedS += keyedS;
    lastKeyedS = keyedS;
    if (!ok) return Fail(row, why);
    r.history.push_back({value, khz});
    row.steps.push_back({pass, value, khz, keyedS});
    if (pass == 1) row.asFoundMeasured = khz;
    row.asLeftMeasured = khz;
    observer.Measured({pass, plan.passCap, value, khz, plan.targetKhz, plan.toleranceKhz, row.keyedS, goal.minimum,
                       goal.maximum});
    // The search sees every point measured so far, not just the last one.
    const SearchStep next = search->Next(r.history, goal);
    if (next.verdict == SearchVerdict::Within) {
      row.passed = true;
      row.asLeftValue = value;
      row.outcome = "within tolerance";
      GuardedSearchEnded();
      return;
    }
    if (next.verdict == SearchVerdict::Unreachable) return Fail(row, "no value from " + std::to_string(goal.minimum) +
                                                                         " to 31 reaches the target");
    // Tested after the verdict, so the last measurement allowed can still pass; with a cap of 8
    // there is no ninth.
    if (pass >= plan.passCap) return Fail(row, "measurement cap reached outside tolerance");
    value = next.value;
  }
}

// After a failure: the value found back in the radio, with its checksum.
void PutBack(LowPortRun& r, AlignmentObserver& observer) {
  // The end asked for is one of the failures: the restore is part of the way out.
  const EndKeepsLinkWork keep;
  AlignmentRow& row = r.row;
  if (row.asFoundValue < 0 || !r.block.ReadWhole) return;
  observer.Stage("restoring the value found");
  // The radio still holds the value found, so the outcome gets no note of a restore.
  if (r.block.InRadio[kLowPortValueOffset] == row.asFoundValue && !r.block.Unsure[kLowPortValueOffset]) {
    row.asLeftValue = row.asFoundValue;
    row.asLeftMeasured = row.asFoundMeasured;
    GuardedSearchEnded();
    return;
  }
  if (Program(r, row.asFoundValue)) {
    row.asLeftValue = row.asFoundValue;
    row.asLeftMeasured = row.asFoundMeasured;
    row.outcome += "; value found restored";
    GuardedSearchEnded();
  } else {
    // The last value the radio acknowledged is the best known. The measurement is dropped, as it
    // may belong to another value, and the guarded search is left open.
    row.asLeftValue = r.block.InRadio[kLowPortValueOffset];
    row.asLeftMeasured.reset();
    row.outcome += "; THE VALUE FOUND COULD NOT BE RESTORED";
  }
}

}  // namespace

std::string StopCause() {
  const int sig = ThePlatform().EndRequest();
  if (sig > 0) {
    // sigabbrev_np gives the name without its prefix, "TERM" for SIGTERM, and null for a number it
    // does not know, which is then shown as digits.
    const char* name = sigabbrev_np(sig);
    return std::string("the program was asked to end (") + (name ? "SIG" + std::string(name) : std::to_string(sig)) +
           ")";
  }
  if (sig == kEndedByTechnician || gKeyboard.Terminating) return "the program was ended by the technician";
  return "stopped by the technician";
}

// A failure to leave the test set safe is added to the outcome and does not replace it; the "; "
// is the separator ScreenWords splits at.
bool PutTestSetBack(InstrumentSession& session, std::string& outcome) {
  if (session.LeaveSafe()) return true;
  outcome += (outcome.empty() ? "" : "; ") + std::string(kGeneratorLeftOn);
  return false;
}

AlignmentRow AlignLowPort(InstrumentSession& session, const AutoAlignRun& run, AlignmentObserver& observer) {
  LowPortRun r;
  r.row.at = RecordTimeNow();
  r.row.name = "low-port modulation";
  r.row.unit = "kHz";
  r.row.target = run.plan.targetKhz;
  r.row.tolerance = run.plan.toleranceKhz;
  r.row.instrument = session.Identity();
  r.row.calibrationDue = run.calibrationDue;
  StopTxTimer();
  // Declared after r, whose address the callbacks below hold, so r outlives the visit.
  RadioScreenVisit visit(LinkOpening::RadioSpeedFirst);
  visit.SettleWith([&r] { return SettleAlignmentBlock(r.block, gAlignment.AlignmentBlock); },
                   kLowPortChecksumOffset + 1, [&r] { return OpenWriteOf(r.block, "Low Port"); });
  visit.Run([&] {
    Align(session, run, observer, r);
    if (!r.row.passed) PutBack(r, observer);
  });
  if (visit.RadioGone()) Fail(r.row, "the radio stopped answering");
  // Failed rows are recorded too, and only now, when the restore and a lost radio have had their
  // say in the row.
  RecordAlignment(r.row);
  return r.row;
}
