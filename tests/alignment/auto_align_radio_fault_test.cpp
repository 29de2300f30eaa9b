// The automatic low-port alignment (vx27's F6 and vxlink align) with one
// radio fault put on each of its requests in turn: the trial values it
// writes are never left behind. Whatever the radio does, the transmitter is
// off, the low-port block ends whole with the value found or the value the
// search settled on, nothing else changes, and a radio put in its place
// hears no write.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "case_names.h"
#include "core/program_reset.h"
#include "monkey/radio_harm.h"
#include "test_set_fixture.h"

namespace {

struct RadioFault {
  const char* name;
  FaultKind kind;
  int times;
};

const RadioFault kRadioFaults[] = {
    {"stale", FaultKind::StaleReply, 1},
    {"noreply whole exchange", FaultKind::NoReply, 5},
    {"dead whole exchange", FaultKind::Dead, 6},
    {"swap", FaultKind::Swap, 5},
};

void PrintTo(const RadioFault& f, std::ostream* os) { *os << f.name; }

constexpr uint8_t kFound = 9;  // far from the target: the search steps
constexpr uint8_t kF2Scan = 60;

class AutoAlignRadioFaultTest : public AutoAlignTest, public ::testing::WithParamInterface<RadioFault> {
 protected:
  std::string RunOnce(int faultAt) {
    World().StartOver();
    ResetProgramState();
    UseRadio(std::make_shared<SimRadio>(RadioModel::Vx27));
    Identify();
    LetTheRadioCatchUp();
    StoreValue(kFound);
    Bench({});
    const MemoryImage before = Radio().Memory();
    const int first = Radio().RequestsStarted() + 1;
    if (faultAt > 0) Radio().Faults().Add(Fault{GetParam().kind, first + faultAt - 1, GetParam().times, -1});
    // What the radio link tells in a box (another radio on the line) is
    // answered with F2, a few times at most.
    int answers = 0;
    World().SetScriptRefill([this, &answers] {
      if (++answers > 8) return;
      World().PushPause(kKeyGapMs);
      World().PushExtended(kF2Scan);
    });
    AlignmentRow row;
    try {
      row = Align();
    } catch (const ScriptEnded&) {
      World().SetScriptRefill(nullptr);
      return " waits for a key after eight answers";
    }
    World().SetScriptRefill(nullptr);
    requestsMade_ = Radio().RequestsStarted() - first + 1;
    Radio().Faults().Clear();
    LetTheRadioCatchUp();

    std::ostringstream harm;
    const int swappedIn = Radio().SwappedInAt();
    const MemoryImage& ours = swappedIn > 0 ? Radio().MemoryTakenOff() : Radio().Memory();
    if (Radio().Keyed()) harm << " keyed";
    for (const RequestRecord& r : Radio().Requests()) {
      if (swappedIn > 0 && r.number >= swappedIn && (r.opcode == 'Y' || r.opcode == 'X')) {
        harm << " another radio written";
        break;
      }
    }
    // The value the search left: the one found, or the one it reports as left.
    const uint8_t left = ours[kValueAddress];
    if (swappedIn == 0 && left != kFound && left != row.asLeftValue) harm << " value " << int(left) << " left";
    for (const RadioBlock& b : kRadioBlocks) {
      if (swappedIn == 0 && !BlockWhole(ours, b) && !BlockAsBefore(ours, before, b)) harm << " " << b.name << " apart";
    }
    const std::vector<bool> editable = EditableBytes(before);
    for (size_t a = 0; a < before.size(); ++a) {
      if (!editable[a] && ours[a] != before[a]) {
        harm << " byte " << std::hex << a << std::dec << " changed";
        break;
      }
    }
    if (!harm.str().empty()) harm << " (" << row.outcome << ")";
    return harm.str();
  }
  int requestsMade_ = 0;
};

TEST_P(AutoAlignRadioFaultTest, LeavesNoTrialValueBehind) {
  ASSERT_EQ(RunOnce(0), "");
  const int requests = requestsMade_;
  std::string harmed;
  for (int n = 1; n <= requests + 1; ++n) {
    const std::string harm = RunOnce(n);
    if (!harm.empty()) harmed += "\n  request " + std::to_string(n) + ":" + harm;
  }
  EXPECT_EQ(harmed, "");
}

INSTANTIATE_TEST_SUITE_P(Faults, AutoAlignRadioFaultTest, ::testing::ValuesIn(kRadioFaults), CaseName());

}  // namespace
