/*
 * Sets the radio's receive signal strength value from its averaged reading of a generator signal.
 * AlignRssi prepares the row and the radio visit, Align does the steps inside it, and
 * MeasureReading takes the average; the three share one RssiRun. The setting block is read and its
 * checksum compared before the radio is tuned or the generator touched, and the new value is
 * written only after the generator has been switched off without a fault. Each early exit leaves
 * its reason in the row, which is recorded whatever the result.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "alignment/alignment_block.h"
#include "alignment/alignment_words.h"
#include "alignment/auto_alignment.h"
#include "alignment/rssi_tuning.h"
#include "alignment/second_block_layout.h"
#include "radiolink/keying.h"
#include "radiolink/radio_commands.h"
#include "radiolink/radio_link_state.h"
#include "radiolink/radio_pointers.h"
#include "radiolink/radio_readout.h"
#include "radiolink/radio_screen_visit.h"
#include "record/service_record.h"
#include "screen/keyboard.h"

namespace {

constexpr int kMaximum = 255;

// The first reason stays: a later failure that follows from it does not overwrite the outcome.
void Fail(AlignmentRow& row, const std::string& why) {
  row.passed = false;
  if (row.outcome.empty()) row.outcome = why;
}
// Lets a function returning bool note its reason and give up in one statement.
bool Failed(AlignmentRow& row, const std::string& why) {
  Fail(row, why);
  return false;
}

// Lives in AlignRssi, outside the visit, because the visit's callbacks use the block and the row
// is still needed after the visit ends.
struct RssiRun {
  RadioBlock block;
  uint16_t readingAddress = 0;
  AlignmentRow row;
};

// The radio's reading with the generator on, averaged; false with why.
bool MeasureReading(InstrumentSession& session, const RssiPlan& plan, AlignmentObserver& observer, RssiRun& r,
                    double& average) {
  DelayMs(plan.settleMs);
  double sum = 0;
  for (int i = 0; i < plan.readings; ++i) {
    if (observer.StopRequested()) return Failed(r.row, StopCause());
    uint8_t reading = 0;
    if (ReadRadioByte(reading, r.readingAddress) != BusOk) return Failed(r.row, "the radio's reading could not be read");
    sum += reading;
    // Reports the average so far: after readings of 80 and 83 the observer has been told 80, then
    // 81.5.
    observer.Measured({i + 1, plan.readings, reading, sum / (i + 1), plan.levelDbm, 0, 0, 0, 255, AlignKind::Rssi});
  }
  // Asked once after the last reading; an average taken while the test set had a fault is never
  // handed back.
  if (!session.CheckErrors()) return Failed(r.row, FaultOutcome(session));
  average = sum / plan.readings;
  return true;
}

void Align(InstrumentSession& session, const RssiPlan& plan, AlignmentObserver& observer, RssiRun& r) {
  AlignmentRow& row = r.row;
  observer.Stage("reading the signal strength block");
  if (!LocateSignalReading(r.readingAddress)) return Fail(row, "the radio's signal reading could not be found");
  if (!LocateSecondBlock(r.block) || !ReadAlignmentBlock(r.block, gAlignment.AlignmentBlock)) {
    return Fail(row, "the signal strength block could not be read");
  }
  if (!r.block.ChecksumMatches) {
    return Fail(row, "the signal strength block does not match its checksum; nothing written (align it by hand)");
  }
  row.asFoundValue = gAlignment.AlignmentBlock[kSignalStrengthSetting];
  // From here every early return reports the setting as unchanged; only a successful write
  // replaces this.
  row.asLeftValue = row.asFoundValue;
  uint16_t n = 0;
  double mhz = 0;
  const char* label = "";
  bool outOfBand = false;
  // outOfBand stays false unless ReceiveTestChannel sets it, so invalid pointers give the message
  // about the unread band.
  if (!gRadioReadout.PointersValid || !ReceiveTestChannel(n, mhz, label, outOfBand)) {
    return Fail(row, outOfBand ? "the receive test frequency is outside the radio's band" : "the radio's band could not be read");
  }
  if (!RadioVisitAllowsWrite() || !UseScratchChannel(n)) return Fail(row, "the radio could not be tuned");
  observer.Stage("the generator on the receive test frequency");
  // Frequency (MHz turned into Hz) and level are set before the output is switched on, so the
  // radio does not get a signal at old settings. A failure skips the remaining commands.
  if (!session.SetGeneratorFrequency(mhz * 1e6) || !session.SetGeneratorLevel(plan.levelDbm) ||
      !session.SetGenerator(true)) {
    return Fail(row, FaultOutcome(session));
  }
  double average = 0;
  const bool measured = MeasureReading(session, plan, observer, r, average);
  // The generator off at once, whatever the readings gave.
  const bool off = session.SetGenerator(false);
  // MeasureReading has already put its reason in the row.
  if (!measured) return;
  if (!off) return Fail(row, FaultOutcome(session));
  // An average of 81.6 rounds to 82 and is stored as 83. An average of 255 would give 256, which
  // does not fit the byte, so it is held at 255.
  const int stored = std::min(static_cast<int>(std::lround(average)) + 1, kMaximum);
  row.asFoundMeasured.reset();
  row.steps.push_back({1, stored, average, 0});
  gAlignment.AlignmentBlock[kSignalStrengthSetting] = static_cast<uint8_t>(stored);
  if (!WriteAlignmentByte(r.block, gAlignment.AlignmentBlock, kSignalStrengthSetting)) {
    TakeBackUnwritten(r.block, gAlignment.AlignmentBlock, kSignalStrengthSetting);
    return Fail(row, "the setting could not be written to the radio");
  }
  row.asLeftValue = stored;
  row.asLeftMeasured = average;
  row.passed = true;
  char text[64];
  std::snprintf(text, sizeof text, "reading plus one stored, generator at %.1f dBm", plan.levelDbm);
  row.outcome = text;
}

}  // namespace

AlignmentRow AlignRssi(InstrumentSession& session, const RssiPlan& plan, const std::string& calibrationDue,
                       AlignmentObserver& observer) {
  RssiRun r;
  r.row.at = RecordTimeNow();
  r.row.name = "receive signal strength";
  r.row.unit = "counts";
  r.row.target = plan.levelDbm;
  r.row.tolerance = 0;
  r.row.instrument = session.Identity();
  r.row.calibrationDue = calibrationDue;
  ForgetScreenKeying();
  RadioScreenVisit visit(LinkOpening::StopFirst);
  visit.SettleWith([&r] { return SettleAlignmentBlock(r.block, gAlignment.AlignmentBlock); }, kAlignmentBlockSize,
                   [&r] { return OpenWriteOf(r.block, "2nd Alignment"); });
  visit.Run([&] { Align(session, plan, observer, r); });
  if (visit.RadioGone()) Fail(r.row, "the radio stopped answering");
  // Runs after the visit and before recording, so a test set that could not be put back fails the
  // row and is mentioned in the record.
  if (!PutTestSetBack(session, r.row.outcome)) r.row.passed = false;
  RecordAlignment(r.row);
  return r.row;
}
