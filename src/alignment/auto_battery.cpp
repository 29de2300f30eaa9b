/*
 * Sets the radio's four battery thresholds within one radio visit, either from the radio's own
 * readings of supply voltages or by computing the nearest converter value. One failure text steers
 * the run: while it is empty the work goes on; once filled, the loop stops, the bytes already
 * written go back and the rows take it as their outcome. The block must be read and match its
 * checksum before a threshold is written, and the highest voltage is compared with the plan's
 * limit before the supply is told anything. gAlignment.AlignmentBlock is the working copy, read
 * again at the end for the as-left values.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "alignment/alignment_block.h"
#include "alignment/alignment_words.h"
#include "alignment/auto_alignment.h"
#include "alignment/battery_monitor.h"
#include "alignment/threshold_text.h"
#include "radiolink/keying.h"
#include "radiolink/radio_commands.h"
#include "radiolink/radio_link_state.h"
#include "radiolink/radio_screen_visit.h"
#include "record/service_record.h"
#include "screen/keyboard.h"

namespace {

struct Threshold {
  // The volts member points into BatteryPlan, so plan.*t.volts picks the voltage belonging to each
  // table entry.
  const char* name;
  int offset;
  double BatteryPlan::*volts;
};
// The order is part of the logic: the index here is also the row index in AlignBattery and the bit
// number tested in the warning flags. Reordering the entries would check a threshold against
// another one's warning.
constexpr Threshold kThresholds[] = {{"battery threshold NiCd receive", 0x16, &BatteryPlan::nicadRxVolts},
                                     {"battery threshold NiCd transmit", 0x17, &BatteryPlan::nicadTxVolts},
                                     {"battery threshold alkaline receive", 0x18, &BatteryPlan::alkalineRxVolts},
                                     {"battery threshold alkaline transmit", 0x19, &BatteryPlan::alkalineTxVolts}};

// The converter value whose voltage is nearest.
uint8_t NearestThreshold(double volts) {
  // Scans all 256 byte values. The strict comparison keeps the lower value on a tie, and v is an
  // int because a uint8_t could never pass 255 to end the loop.
  int best = 0;
  for (int v = 1; v <= 255; ++v) {
    if (std::fabs(ThresholdVolts(static_cast<uint8_t>(v)) - volts) <
        std::fabs(ThresholdVolts(static_cast<uint8_t>(best)) - volts)) {
      best = v;
    }
  }
  return static_cast<uint8_t>(best);
}

// The byte goes into the shared array first, because WriteAlignmentByte is given the array and an
// offset, not the value. After a failed write TakeBackUnwritten is run on that byte, so callers
// look in the array for what is held.
bool Write(RadioBlock& block, int offset, uint8_t value) {
  gAlignment.AlignmentBlock[static_cast<size_t>(offset)] = value;
  if (WriteAlignmentByte(block, gAlignment.AlignmentBlock, offset)) return true;
  TakeBackUnwritten(block, gAlignment.AlignmentBlock, offset);
  return false;
}

// The highest voltage the supply would give the radio: a threshold and its margin above.
double HighestApplied(const BatteryPlan& plan) {
  // With thresholds at 6.0 V and 6.4 V and a margin of 0.1 V this gives 6.5 V, the upper check of
  // the highest threshold.
  double highest = 0;
  for (const Threshold& t : kThresholds) highest = std::max(highest, plan.*t.volts + plan.checkMarginVolts);
  return highest;
}

// Each threshold from the supply: the plan's voltage applied, the radio's
// reading of it stored as the threshold, its warning checked either side.
class SupplyThresholds {
 public:
  // Only references are kept, so the block may be filled after construction, and all four objects
  // must outlive this one. Locate must succeed before Set, since monitor_ is 0 until then.
  SupplyThresholds(InstrumentSession& session, const BatteryPlan& plan, AlignmentObserver& observer, RadioBlock& block)
      : session_(session), plan_(plan), observer_(observer), block_(block) {}

  bool Locate() { return LocateBatteryMonitor(monitor_); }
  // Whether the supply was told a voltage (and is to be set back).
  bool Touched() const { return touched_; }

  // The threshold of rows[i] set; false with why.
  bool Set(size_t i, AlignmentRow& row, std::string& why) {
    // Runs in a fixed order: apply the voltage, average the reading, write it, then check the
    // warning. The check has to follow the write because it tests the threshold just stored.
    const double volts = row.target;
    int reading = 0;
    if (!Apply(volts, why) || !Read(reading, why)) return false;
    observer_.Measured({static_cast<int>(i + 1), 4, reading, ThresholdVolts(static_cast<uint8_t>(reading)), volts,
                        row.tolerance, 0, 0, 255, AlignKind::Battery});
    row.steps.push_back({1, reading, volts, 0});
    if (!Write(block_, kThresholds[i].offset, static_cast<uint8_t>(reading))) {
      why = "a threshold could not be written to the radio";
      return false;
    }
    // The radio warns below its threshold and not above it.
    for (const double side : {+1.0, -1.0}) {
      // For a 6.0 V threshold and a 0.1 V margin the loop applies 6.1 V, where the warning must be
      // off, then 5.9 V, where it must be on.
      const double at = volts + side * plan_.checkMarginVolts;
      uint8_t flags = 0;
      if (!Apply(at, why) || !Flags(flags, why)) return false;
      // Row i owns bit i: flags of 0x04 give 1 for i = 2, the alkaline receive threshold, and 0
      // for the others.
      const int warns = (flags >> i) & 1;
      row.steps.push_back({static_cast<int>(row.steps.size()) + 1, warns, at, 0});
      if (warns != (side < 0 ? 1 : 0)) {
        char text[96];
        std::snprintf(text, sizeof text, "the radio's low-battery warning is %s at %.2f V", warns ? "on" : "off", at);
        why = text;
        return false;
      }
    }
    return true;
  }

 private:
  bool Apply(double volts, std::string& why) {
    // The comma expression stores the reason and then returns false. A stop is looked for before
    // each voltage, so one asked for before the first leaves the supply untouched.
    if (observer_.StopRequested()) return why = StopCause(), false;
    // Set before the command is sent, so the supply is put back even when the command reports a
    // fault.
    touched_ = true;
    if (!session_.SetSupplyVoltage(volts)) return why = FaultOutcome(session_), false;
    DelayMs(plan_.settleMs);
    return true;
  }
  bool Read(int& reading, std::string& why) {
    // Readings of 100, 101 and 101 sum to 302, average 100.67 and are stored as 101. The plan must
    // ask for at least one reading, as the sum is divided by that number.
    double sum = 0;
    for (int n = 0; n < plan_.readings; ++n) {
      uint8_t r = 0;
      if (ReadRadioByte(r, monitor_) != BusOk) return why = "the radio's battery reading could not be read", false;
      sum += r;
    }
    reading = static_cast<int>(std::lround(sum / plan_.readings));
    return true;
  }
  bool Flags(uint8_t& flags, std::string& why) {
    if (ReadRadioByte(flags, static_cast<uint16_t>(monitor_ + kBatteryFlagsOffset)) != BusOk) {
      return why = "the radio's low-battery warning could not be read", false;
    }
    return true;
  }

  InstrumentSession& session_;
  const BatteryPlan& plan_;
  AlignmentObserver& observer_;
  RadioBlock& block_;
  uint16_t monitor_ = 0;
  bool touched_ = false;
};

}  // namespace

std::vector<AlignmentRow> AlignBattery(InstrumentSession& session, const BatteryPlan& plan,
                                       const std::string& calibrationDue, AlignmentObserver& observer) {
  std::vector<AlignmentRow> rows;
  // Taken once, so the four rows carry the same time.
  const std::string at = RecordTimeNow();
  const bool supply = session.HasSupply();
  // Half a converter step: the nearest value is always within it. With a
  // supply the radio's own reading is stored, and its warning checked.
  const double tolerance = supply ? plan.checkMarginVolts : ThresholdVolts(1) / 2 + 1e-9;
  for (const Threshold& t : kThresholds) {
    AlignmentRow row;
    row.at = at;
    row.name = t.name;
    row.unit = "V";
    row.target = plan.*t.volts;
    row.tolerance = tolerance;
    row.instrument = session.Identity();
    row.calibrationDue = calibrationDue;
    rows.push_back(row);
  }
  ForgetScreenKeying();
  RadioBlock block;
  SupplyThresholds fromSupply(session, plan, observer, block);
  // Holds the plan's supply voltage until ReadSupplyVoltage puts the measured setting in its
  // place; this is the voltage restored at the end.
  double supplyFound = plan.supplyVolts;
  RadioScreenVisit visit(LinkOpening::StopFirst);
  visit.SettleWith([&block] { return SettleAlignmentBlock(block, gAlignment.AlignmentBlock); }, kAlignmentBlockSize,
                   [&block] { return OpenWriteOf(block, "2nd Alignment"); });
  visit.Run([&] {
    observer.Stage(supply ? "reading the battery threshold block; the supply sets each voltage"
                          : "no programmable supply: the thresholds from the plan's voltages alone");
    std::string why;
    if (!LocateSecondBlock(block) || !ReadAlignmentBlock(block, gAlignment.AlignmentBlock)) {
      why = "the battery threshold block could not be read";
    } else if (!block.ChecksumMatches) {
      why = "the battery threshold block does not match its checksum; nothing written (set it by hand)";
    } else {
      // As-found values are filled in only once the block has been read and its checksum matches,
      // so a refused block gives the rows no found value.
      for (size_t i = 0; i < rows.size(); ++i) {
        const uint8_t found = gAlignment.AlignmentBlock[static_cast<size_t>(kThresholds[i].offset)];
        rows[i].asFoundValue = found;
        rows[i].asFoundMeasured = ThresholdVolts(found);
      }
      if (supply && !fromSupply.Locate()) {
        why = "the radio's battery monitor could not be found";
      } else if (supply && HighestApplied(plan) > plan.supplyMaxVolts) {
        char text[112];
        std::snprintf(text, sizeof text,
                      "the plan would apply %.2f V, above its supply_max_volts %.2f V; nothing applied",
                      HighestApplied(plan), plan.supplyMaxVolts);
        why = text;
      }
    }
    // Must come before the first Set, which changes the voltage being read here.
    if (supply && why.empty()) session.ReadSupplyVoltage(supplyFound);
    // Number of leading rows whose bytes may have to go back. A failure in the third row after its
    // byte changed makes it 3, and rows 0 to 2 are restored.
    size_t written = 0;
    for (size_t i = 0; why.empty() && i < rows.size(); ++i) {
      AlignmentRow& row = rows[i];
      const auto found = static_cast<uint8_t>(row.asFoundValue);
      if (supply) {
        // A threshold written and then refused by its check goes back too.
        const bool set = fromSupply.Set(i, row, why);
        if (set || gAlignment.AlignmentBlock[static_cast<size_t>(kThresholds[i].offset)] != found) written = i + 1;
        continue;
      }
      const uint8_t nearest = NearestThreshold(row.target);
      if (observer.StopRequested()) {
        why = StopCause();
      } else if (!Write(block, kThresholds[i].offset, nearest)) {
        why = "a threshold could not be written to the radio";
      } else {
        written = i + 1;
        observer.Measured({static_cast<int>(written), static_cast<int>(rows.size()), nearest, ThresholdVolts(nearest),
                           row.target, row.tolerance, 0, 0, 255, AlignKind::Battery});
      }
    }
    // The supply back as found, whatever happened: after a fault of the
    // test set too, where it still takes the command.
    std::string supplyWhy;
    // Evaluated left to right: an untouched supply is left alone, and LeaveSafe is tried only if
    // setting the voltage back fails. The warning is added only when both fail.
    if (fromSupply.Touched() && !session.SetSupplyVoltage(supplyFound) && !session.LeaveSafe()) {
      // The text keeps four characters of the number: 7.5 becomes "7.50" and 12.5 becomes "12.5".
      supplyWhy = "; THE SUPPLY COULD NOT BE SET BACK TO " + std::to_string(supplyFound).substr(0, 4) + " V";
    }
    for (size_t i = 0; i < rows.size(); ++i) {
      AlignmentRow& row = rows[i];
      // Never half-way: after a failure the thresholds written go back.
      if (!why.empty() && i < written) Write(block, kThresholds[i].offset, static_cast<uint8_t>(row.asFoundValue));
      const uint8_t held = gAlignment.AlignmentBlock[static_cast<size_t>(kThresholds[i].offset)];
      // Read after any restoring above, so the row reports what is held at the end. A negative
      // found value means there is nothing to report, and the as-left value becomes -1.
      row.asLeftValue = row.asFoundValue < 0 ? -1 : held;
      if (row.asLeftValue >= 0) row.asLeftMeasured = ThresholdVolts(held);
      // One failure fails all four rows, even those set before it, because their values have gone
      // back. With a supply the warning check has already decided; without one the held value must
      // lie within half a converter step.
      row.passed = why.empty() && supplyWhy.empty() &&
                   (supply || std::fabs(ThresholdVolts(held) - row.target) <= row.tolerance);
      row.outcome = !why.empty()   ? why
                    : supply       ? "the radio's reading at the plan's voltage, its warning checked"
                                   : "set to the plan's voltage; no programmable supply, the radio's warning not checked";
      row.outcome += supplyWhy;
      if (!supply && row.asLeftMeasured) row.steps.push_back({1, row.asLeftValue, *row.asLeftMeasured, 0});
    }
  });
  // Done after the visit, when it is known whether the radio was lost; that replaces whatever
  // outcome a row had. Failed rows are recorded as well.
  for (AlignmentRow& row : rows) {
    if (visit.RadioGone()) {
      row.passed = false;
      row.outcome = "the radio stopped answering";
    }
    RecordAlignment(row);
  }
  return rows;
}
