#include <cmath>

#include "alignment/alignment_block.h"
#include "alignment/auto_alignment.h"
#include "alignment/threshold_text.h"
#include "radiolink/keying.h"
#include "radiolink/radio_screen_visit.h"
#include "record/service_record.h"
#include "screen/keyboard.h"

namespace {

struct Threshold {
  const char* name;
  int offset;
  double BatteryPlan::*volts;
};
constexpr Threshold kThresholds[] = {{"battery threshold NiCd receive", 0x16, &BatteryPlan::nicadRxVolts},
                                     {"battery threshold NiCd transmit", 0x17, &BatteryPlan::nicadTxVolts},
                                     {"battery threshold alkaline receive", 0x18, &BatteryPlan::alkalineRxVolts},
                                     {"battery threshold alkaline transmit", 0x19, &BatteryPlan::alkalineTxVolts}};

// The converter value whose voltage is nearest.
uint8_t NearestThreshold(double volts) {
  int best = 0;
  for (int v = 1; v <= 255; ++v) {
    if (std::fabs(ThresholdVolts(static_cast<uint8_t>(v)) - volts) <
        std::fabs(ThresholdVolts(static_cast<uint8_t>(best)) - volts)) {
      best = v;
    }
  }
  return static_cast<uint8_t>(best);
}

bool Write(RadioBlock& block, int offset, uint8_t value) {
  gAlignment.AlignmentBlock[static_cast<size_t>(offset)] = value;
  if (WriteAlignmentByte(block, gAlignment.AlignmentBlock, offset)) return true;
  TakeBackUnwritten(block, gAlignment.AlignmentBlock, offset);
  return false;
}

}  // namespace

std::vector<AlignmentRow> AlignBattery(const BatteryPlan& plan, const std::string& instrument,
                                       const std::string& calibrationDue, AlignmentObserver& observer) {
  std::vector<AlignmentRow> rows;
  const std::string at = RecordTimeNow();
  // Half a converter step: the nearest value is always within it.
  const double tolerance = ThresholdVolts(1) / 2 + 1e-9;
  for (const Threshold& t : kThresholds) {
    AlignmentRow row;
    row.at = at;
    row.name = t.name;
    row.unit = "V";
    row.target = plan.*t.volts;
    row.tolerance = tolerance;
    row.instrument = instrument;
    row.calibrationDue = calibrationDue;
    rows.push_back(row);
  }
  ForgetScreenKeying();
  RadioBlock block;
  RadioScreenVisit visit(LinkOpening::StopFirst);
  visit.SettleWith([&block] { return SettleAlignmentBlock(block, gAlignment.AlignmentBlock); }, kAlignmentBlockSize,
                   [&block] { return OpenWriteOf(block, "2nd Alignment"); });
  visit.Run([&] {
    observer.Stage("reading the battery threshold block");
    std::string why;
    if (!LocateSecondBlock(block) || !ReadAlignmentBlock(block, gAlignment.AlignmentBlock)) {
      why = "the battery threshold block could not be read";
    } else if (!block.ChecksumMatches) {
      why = "the battery threshold block does not match its checksum; nothing written (set it by hand)";
    }
    size_t written = 0;
    for (size_t i = 0; why.empty() && i < rows.size(); ++i) {
      AlignmentRow& row = rows[i];
      const uint8_t found = gAlignment.AlignmentBlock[static_cast<size_t>(kThresholds[i].offset)];
      row.asFoundValue = found;
      row.asFoundMeasured = ThresholdVolts(found);
      if (observer.StopRequested()) {
        why = StopCause();
      } else if (!Write(block, kThresholds[i].offset, NearestThreshold(row.target))) {
        why = "a threshold could not be written to the radio";
      } else {
        written = i + 1;
        const uint8_t set = NearestThreshold(row.target);
        observer.Measured({static_cast<int>(written), static_cast<int>(rows.size()), set, ThresholdVolts(set),
                           row.target, row.tolerance, 0, 0, 255, AlignKind::Battery});
      }
    }
    for (size_t i = 0; i < rows.size(); ++i) {
      AlignmentRow& row = rows[i];
      // Never half-way: after a failure the thresholds written go back.
      if (!why.empty() && i < written) Write(block, kThresholds[i].offset, static_cast<uint8_t>(row.asFoundValue));
      const uint8_t held = gAlignment.AlignmentBlock[static_cast<size_t>(kThresholds[i].offset)];
      row.asLeftValue = row.asFoundValue < 0 ? -1 : held;
      if (row.asLeftValue >= 0) row.asLeftMeasured = ThresholdVolts(held);
      row.passed = why.empty() && std::fabs(ThresholdVolts(held) - row.target) <= row.tolerance;
      row.outcome = why.empty() ? "set to the plan's voltage" : why;
      if (row.asLeftMeasured) row.steps.push_back({1, row.asLeftValue, *row.asLeftMeasured, 0});
    }
  });
  for (AlignmentRow& row : rows) {
    if (visit.RadioGone()) {
      row.passed = false;
      row.outcome = "the radio stopped answering";
    }
    RecordAlignment(row);
  }
  return rows;
}
