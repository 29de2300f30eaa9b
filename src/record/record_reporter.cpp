/*
 * Holds one pointer to the reporter in use for the whole program; it starts at a silent object and
 * goes back there when nullptr is installed, so callers of RecordReport() need no null check.
 */
#include "record/record_reporter.h"

namespace {

class SilentReporter final : public RecordReporter {
 public:
  void RecordNotKept(const std::string&) override {}
  void RecordNotKeptAsIdentified(const std::string&) override {}
  void WriteInterrupted(const LineText&, const LineText&, const LineText&, const LineText&) override {}
  void ShopRecordOffline(const LineText&, const LineText&) override {}
  void LastVisit(const LineText&, const LineText&) override {}
};

SilentReporter gSilent;
RecordReporter* gReporter = &gSilent;

}  // namespace

RecordReporter& RecordReport() { return *gReporter; }

RecordReporter* SetRecordReporter(RecordReporter* reporter) {
  // The silent one is answered as nullptr, so installing the answer again restores the earlier
  // state.
  RecordReporter* before = gReporter == &gSilent ? nullptr : gReporter;
  gReporter = reporter ? reporter : &gSilent;
  return before;
}
