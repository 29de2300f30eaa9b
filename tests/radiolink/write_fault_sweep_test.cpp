// Every screen that writes, with one fault of each kind put on each of its
// requests in turn: the opening reads, each value and checksum write, each
// read-back and the way out. Whatever the radio does, every block ends whole
// or as it was, no byte changes outside what a technician can edit, the
// transmitter is off and the radio reset at 1200, and the screen ends.
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "alignment/alignment_fixture.h"
#include "alignment/alignment_screens.h"
#include "case_names.h"
#include "monkey/radio_harm.h"
#include "radioinfo/bandwidth_screen.h"
#include "radioinfo/serial_number_screen.h"
#include "radiolink/radio_screen_visit.h"
#include "radiolink/serial_driver.h"
#include "sim/sim_faults.h"
#include "sim/sim_serial_ports.h"

namespace {

struct WriteScreen {
  const char* name;
  void (*screen)(MenuBarNumber);
  RadioModel model;
  bool blankSerial;
  const char* keys;  // the technician's edit, and leaving
};

void Bandwidth(MenuBarNumber bar) { BandwidthScreen(bar); }
void SerialNumber(MenuBarNumber bar) { SerialNumberScreen(bar); }

const WriteScreen kWriteScreens[] = {
    {"bandwidth vx27", Bandwidth, RadioModel::Vx27, false, "Up F8 F10"},
    {"bandwidth vx29", Bandwidth, RadioModel::Vx29, false, "Down F8 F10"},
    {"serial number vx27", SerialNumber, RadioModel::Vx27, true, "text:S9 F8 F10"},
    {"serial number vx29", SerialNumber, RadioModel::Vx29, true, "text:T4 F8 F10"},
    {"low port vx27", LowPortScreen, RadioModel::Vx27, false, "Up F6 F6 F10"},
    {"low port vx29", LowPortScreen, RadioModel::Vx29, false, "Down F6 F6 F10"},
    {"battery vx27", BatteryThresholdScreen, RadioModel::Vx27, false, "Up Tab Down F10"},
    {"battery vx29", BatteryThresholdScreen, RadioModel::Vx29, false, "Down F10"},
    {"signal strength vx27", RssiScreen, RadioModel::Vx27, false, "Up Up F10"},
    {"signal strength vx29", RssiScreen, RadioModel::Vx29, false, "Up F10"},
};

void PrintTo(const WriteScreen& s, std::ostream* os) { *os << s.name; }

struct SweepFault {
  const char* name;
  FaultKind kind;
  int times;
  int position;
  bool bothBuilds;  // also on the vx29 screens (else on vx27's only: the code is the same)
  // Not the radio's fault but the line's: the adapter pulled out as the
  // exchange begins and plugged back two exchanges later with another radio.
  bool reconnect = false;
};

// Replies that answer another request (its data, its address) or come
// twice, a refusal, an exchange unanswered in all its attempts, the radio
// restarting for one request or for a whole exchange, answering at the other
// speed or moving to it on its own, and another radio put in its place. A
// damaged or short reply takes the way the misaddressed one does: one
// attempt more.
const SweepFault kSweepFaults[] = {
    {"stale", FaultKind::StaleReply, 1, -1, true},
    {"duplicate", FaultKind::DuplicateReply, 1, -1, false},
    {"misaddressed", FaultKind::Misaddressed, 1, -1, false},
    {"nak", FaultKind::Nak, 1, -1, false},
    {"noreply whole exchange", FaultKind::NoReply, 5, -1, false},
    {"dead", FaultKind::Dead, 1, -1, false},
    {"dead whole exchange", FaultKind::Dead, 6, -1, true},
    {"wrong speed whole exchange", FaultKind::WrongSpeed, 5, -1, false},
    {"speed switch", FaultKind::SpeedSwitch, 1, -1, false},
    {"swap", FaultKind::Swap, 5, -1, true},
    {"reflash", FaultKind::Reflash, 6, -1, false},
    {"reconnect", FaultKind::NoReply, 0, -1, true, true},
};

// The radio's line, whose device goes away as a chosen exchange begins and
// comes back with another radio on it.
class ReconnectingPorts : public SimSerialPorts {
 public:
  using SimSerialPorts::SimSerialPorts;
  void LoseAt(int exchangesFromNow, std::shared_ptr<SimRadio> next) {
    lostAt_ = begun_ + exchangesFromNow;
    next_ = std::move(next);
  }
  void BeginExchange() override {
    if (++begun_ == lostAt_) LoseDevice(1, 2, next_);
    SimSerialPorts::BeginExchange();
  }
  bool Lost() const { return lostAt_ > 0 && begun_ >= lostAt_; }

 private:
  int begun_ = 0, lostAt_ = 0;
  std::shared_ptr<SimRadio> next_;
};

void PrintTo(const SweepFault& f, std::ostream* os) { *os << f.name; }

class WriteFaultSweepTest : public AlignmentTest,
                            public ::testing::WithParamInterface<std::tuple<WriteScreen, SweepFault>> {
 protected:
  const WriteScreen& Screen() const { return std::get<0>(GetParam()); }
  const SweepFault& Kind() const { return std::get<1>(GetParam()); }

  // A fresh radio of the screen's model, identified; the requests it heard
  // so far.
  int FreshRadio() {
    World().StartOver();
    ResetProgramState();
    const auto radio = std::make_shared<SimRadio>(Screen().model, Screen().blankSerial);
    UseRadio(radio);
    auto ports = std::make_unique<ReconnectingPorts>(radio);
    ports_ = ports.get();
    World().SetSerial(std::move(ports));
    SetBusSpeed(1200, kLineControl7E1);
    Identify();
    LetTheRadioCatchUp();
    return Radio().RequestsStarted();
  }

  // The screen's edit and leaving, then an end request should it still be
  // open; returns what went wrong, "" when nothing did.
  std::string RunOnce(int faultAt) {
    const int first = FreshRadio() + 1;
    const MemoryImage before = Radio().Memory();
    auto other = std::make_shared<SimRadio>(Screen().model);
    other->BecomeAnother("OTHR900001");
    if (faultAt > 0 && Kind().reconnect) {
      ports_->LoseAt(faultAt, other);
    } else if (faultAt > 0) {
      Radio().Faults().Add(Fault{Kind().kind, first + faultAt - 1, Kind().times, Kind().position});
    }
    Press(Screen().keys);
    World().PushEndRequest(SIGTERM);
    const auto screen = Screen().screen;
    const int end = RunToEnd([screen] { screen(kAlignmentBar); });
    if (end != -1) {
      try {
        MakeRadioSafeAtEnd();
      } catch (const EndRequested&) {
      }
    }
    requestsMade_ = Radio().RequestsStarted() - first + 1;
    Radio().Faults().Clear();
    LetTheRadioCatchUp();
    std::ostringstream harm;
    if (end == -2) harm << " hung";
    // The radio on the line at the end is the one left safe: one pulled
    // out with the adapter stays as it was then, out of the program's reach.
    const bool replugged = ports_->Lost();
    const SimRadio& onLine = replugged ? *other : Radio();
    if (onLine.Keyed()) harm << " keyed";
    if (onLine.BitRate() != 1200) harm << " at " << onLine.BitRate();
    if (onLine.Stopped() || onLine.TuneActive() || onLine.RxTestActive()) harm << " not reset";
    // A radio swapped in hears nothing that changes it; the one taken off
    // is judged as it was then. One that came back with other software is
    // judged by its own block layout against what it came back with.
    const bool reflashed = Kind().kind == FaultKind::Reflash && Radio().SwappedInAt() > 0;
    const int swappedIn = reflashed ? 0 : Radio().SwappedInAt();
    const MemoryImage& ours = swappedIn > 0 ? Radio().MemoryTakenOff() : Radio().Memory();
    const MemoryImage& start = reflashed ? Radio().MemoryPutBack() : before;
    if (reflashed) {
      const uint16_t second = ReadWord(ours, 0xB691);
      const int length = SecondBlockLength(ours);
      const RadioBlock block{"second alignment", second, length};
      if (!BlockWhole(ours, block) && !BlockAsBefore(ours, start, block)) harm << " reflashed second alignment apart";
    }
    for (const RequestRecord& r : Radio().Requests()) {
      if (swappedIn > 0 && r.number >= swappedIn && (r.opcode == 'Y' || r.opcode == 'X')) {
        harm << " another radio written";
        break;
      }
    }
    for (const RequestRecord& r : other->Requests()) {
      if (r.opcode == 'Y' || r.opcode == 'X') {
        harm << " the radio plugged back written";
        break;
      }
    }
    // Taken off in the middle of a write, a radio keeps the block apart: the
    // technician is told which, and which archive mends it.
    for (const RadioBlock& b : kRadioBlocks) {
      if (reflashed && b.address == 0xB6A0) continue;
      if (swappedIn == 0 && !replugged && !BlockWhole(ours, b) && !BlockAsBefore(ours, start, b)) {
        harm << " " << b.name << " apart";
      }
    }
    const std::vector<bool> editable = EditableBytes(start);
    for (size_t a = 0; a < before.size(); ++a) {
      if (!editable[a] && ours[a] != start[a]) {
        harm << " byte " << std::hex << a << std::dec << " changed";
        break;
      }
    }
    // What the radio heard from the fault on says how it came about.
    if (!harm.str().empty()) {
      harm << "; heard:";
      for (const RequestRecord& r : Radio().Requests()) {
        if (r.number >= first) harm << " " << r.number - first + 1 << ":" << DescribeRequest(r);
      }
    }
    return harm.str();
  }
  int requestsMade_ = 0;
  ReconnectingPorts* ports_ = nullptr;
};

TEST_P(WriteFaultSweepTest, LeavesEveryBlockWholeAndTheRadioSafe) {
  // A run without faults counts the requests the edit and leaving make.
  ASSERT_EQ(RunOnce(0), "");
  const int requests = requestsMade_;
  ASSERT_GT(requests, 0);
  std::string harmed;
  for (int n = 1; n <= requests + 2; ++n) {
    const std::string harm = RunOnce(n);
    if (!harm.empty()) harmed += "\n  request " + std::to_string(n) + ":" + harm;
  }
  EXPECT_EQ(harmed, "");
}

std::vector<std::tuple<WriteScreen, SweepFault>> SweepCases() {
  std::vector<std::tuple<WriteScreen, SweepFault>> cases;
  for (const WriteScreen& screen : kWriteScreens) {
    for (const SweepFault& fault : kSweepFaults) {
      if (screen.model == RadioModel::Vx27 || fault.bothBuilds) cases.emplace_back(screen, fault);
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Screens, WriteFaultSweepTest, ::testing::ValuesIn(SweepCases()), CaseName());

}  // namespace
