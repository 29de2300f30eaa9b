/*
 * Runs the wanted alignments in a fixed order, low port, signal strength, battery, and collects
 * their rows; a failed row keeps the later alignments from starting, so All may return fewer rows.
 */
#include "alignment/auto_alignment.h"

namespace {

bool Wanted(AlignWhat what, AlignWhat one) { return what == one || what == AlignWhat::All; }

}  // namespace

std::vector<AlignmentRow> AutoAlign(InstrumentSession& session, const TestPlan& plan, AlignWhat what,
                                    const std::string& calibrationDue, AlignmentObserver& observer) {
  std::vector<AlignmentRow> rows;
  bool passed = true;
  // The observer hears of a row before it is stored, and one failure leaves passed false for the
  // rest of the run.
  auto keep = [&](AlignKind kind, const AlignmentRow& row) {
    observer.Finished(kind, row);
    rows.push_back(row);
    passed = passed && row.passed;
  };
  if (Wanted(what, AlignWhat::LowPort)) {
    observer.Begun(AlignKind::LowPort);
    AutoAlignRun run;
    run.plan = plan.lowPort;
    run.calibrationDue = calibrationDue;
    keep(AlignKind::LowPort, AlignLowPort(session, run, observer));
  }
  if (passed && Wanted(what, AlignWhat::Rssi)) {
    observer.Begun(AlignKind::Rssi);
    keep(AlignKind::Rssi, AlignRssi(session, plan.rssi, calibrationDue, observer));
  }
  if (passed && Wanted(what, AlignWhat::Battery)) {
    observer.Begun(AlignKind::Battery);
    // AlignBattery has finished by the time its rows are walked, so the rows after a failed one
    // are kept too.
    for (const AlignmentRow& row : AlignBattery(session, plan.battery, calibrationDue, observer)) {
      keep(AlignKind::Battery, row);
    }
  }
  return rows;
}
