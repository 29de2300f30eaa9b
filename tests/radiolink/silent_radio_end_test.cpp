// The program asked to end while the radio has stopped answering: whatever
// link work the end lands in (a plain read, a bus recovery, the
// identification, the reads before a key-on, a block write, a keyed screen)
// it is not carried on, the way out still sends its de-key and reset, and
// the whole end takes a bounded time of the line's own, however long the
// work it cut short could have gone on.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "alignment/alignment_fixture.h"
#include "alignment/alignment_screens.h"
#include "platform/serial_ports_wrapper.h"
#include "radioinfo/bandwidth_screen.h"
#include "radiolink/radio_commands.h"
#include "radiolink/radio_link_state.h"
#include "radiolink/radio_screen_visit.h"
#include "radiolink/serial_driver.h"
#include "sim/sim_serial_ports.h"

namespace {

// Well inside the time the program is given to end by force, with a radio
// that answers nothing at either speed at 1200 bits per second.
constexpr uint64_t kEndBoundMs = 12000;

// The line to the simulated radio: once `when` holds as an exchange begins,
// `then` runs and the end is asked for `afterMs` into that exchange.
class EndingLine : public SerialPortsWrapper {
 public:
  EndingLine(std::shared_ptr<SimRadio> radio, HeadlessPlatform& world)
      : SerialPortsWrapper(std::make_unique<SimSerialPorts>(radio)), radio_(std::move(radio)), world_(world) {}

  void EndWhen(std::function<bool(const SimRadio&)> when, std::function<void()> then, int afterMs, int sig) {
    when_ = std::move(when);
    then_ = std::move(then);
    afterMs_ = afterMs;
    sig_ = sig;
  }
  void BeginExchange() override {
    if (when_ && when_(*radio_)) {
      when_ = nullptr;
      if (then_) then_();
      endAtNs_ = LineNowNs() + static_cast<int64_t>(afterMs_) * 1000000;
    }
    SerialPortsWrapper::BeginExchange();
  }
  bool WaitReceiveSeveral(uint16_t base, int64_t deadlineNs, size_t count) override {
    const bool ready = SerialPortsWrapper::WaitReceiveSeveral(base, deadlineNs, count);
    if (endAtNs_ >= 0 && LineNowNs() >= endAtNs_) {
      endAtNs_ = -1;
      world_.RequestEnd(sig_);
      NoteAskedNow();
    }
    return ready;
  }
  // The end was asked for now (by the test's script).
  void NoteAskedNow() {
    askedAtMs_ = static_cast<int64_t>(world_.ElapsedMs());
    heardBefore_ = radio_->Requests().size();
  }
  bool Asked() const { return askedAtMs_ >= 0; }
  int64_t AskedAtMs() const { return askedAtMs_; }
  size_t HeardBefore() const { return heardBefore_; }

 private:
  std::shared_ptr<SimRadio> radio_;
  HeadlessPlatform& world_;
  std::function<bool(const SimRadio&)> when_;
  std::function<void()> then_;
  int afterMs_ = 0;
  int sig_ = SIGTERM;
  int64_t endAtNs_ = -1;
  int64_t askedAtMs_ = -1;
  size_t heardBefore_ = 0;
};

enum class Lands {
  PlainRead,       // a block read after the identification
  BusRecovery,     // the recovery after a read the radio garbled
  Identification,  // the identification's first read
  KeyingRead,      // the low-port screen's reads of the test frequency, before its key-on
  BlockWrite,      // between two chunks of the band limits' programming
  Keyed,           // the low-port screen keyed, at its key wait
};

struct EndCase {
  const char* name;
  Lands lands;
  int sig;
  // Requests the radio leaves unanswered from the moment it goes silent; 0: all.
  int silentFor;
  bool keyed;  // the radio may be keyed when the end comes
};

const EndCase kCases[] = {
    {"plain_read", Lands::PlainRead, SIGTERM, 0, false},
    {"bus_recovery", Lands::BusRecovery, SIGQUIT, 0, false},
    {"identification", Lands::Identification, SIGHUP, 0, false},
    {"keying_read", Lands::KeyingRead, SIGQUIT, 0, true},
    {"keying_read_radio_back", Lands::KeyingRead, SIGTERM, 3, true},
    {"block_write", Lands::BlockWrite, SIGTERM, 0, false},
    {"block_write_radio_back", Lands::BlockWrite, SIGHUP, 3, false},
    {"keyed", Lands::Keyed, SIGQUIT, 0, true},
    {"keyed_radio_back", Lands::Keyed, SIGTERM, 3, true},
};

class SilentRadioEndTest : public AlignmentTest, public ::testing::WithParamInterface<EndCase> {
 protected:
  void UseEndingLine() {
    auto radio = std::make_shared<SimRadio>(RadioModel::Vx27);
    UseRadio(radio);
    auto line = std::make_unique<EndingLine>(radio, World());
    line_ = line.get();
    World().SetSerial(std::move(line));
    SetBusSpeed(1200, kLineControl7E1);
  }
  // The radio stops answering from the next request on.
  void GoSilent(int times) {
    if (GetParam().lands == Lands::BusRecovery) {
      FailFromNextRequest(FaultKind::CorruptReply, times);
    } else {
      FailFromNextRequest(FaultKind::NoReply, times);
    }
  }
  // The end lands afterMs into the next exchange, the radio silent from it.
  void EndInNextExchange(int afterMs) {
    line_->EndWhen([](const SimRadio&) { return true; }, [this] { GoSilent(GetParam().silentFor); }, afterMs,
                   GetParam().sig);
  }
  // The same for the exchange after the radio acknowledged a write at address.
  void EndAfterWriteTo(uint16_t address, int afterMs) {
    line_->EndWhen(
        [address](const SimRadio& r) {
          if (r.Requests().empty()) return false;
          const RequestRecord& last = r.Requests().back();
          return (last.opcode == 'Y' || last.opcode == 'X') && last.address == address &&
                 last.outcome == RequestOutcome::Acknowledged;
        },
        [this] { GoSilent(GetParam().silentFor); }, afterMs, GetParam().sig);
  }

  EndingLine* line_ = nullptr;
};

TEST_P(SilentRadioEndTest, TheEndIsBoundedAndTheWayOutStillSpeaks) {
  const EndCase& c = GetParam();
  UseEndingLine();
  if (c.lands != Lands::Identification) Identify();
  switch (c.lands) {
    case Lands::PlainRead: {
      EndInNextExchange(1500);
      std::array<uint8_t, 42> block{};
      EXPECT_EQ(ReadRadioBlock(block, 42, kLowPortBlockAddress), BusCancelled);
      break;
    }
    case Lands::BusRecovery: {
      ASSERT_EQ(SendStop(), BusOk);
      // The read's five garbled attempts, then the recovery's replay of the stop.
      int exchanges = 0;
      line_->EndWhen([&exchanges](const SimRadio&) { return ++exchanges == 2; }, nullptr, 300, c.sig);
      GoSilent(c.silentFor);
      std::array<uint8_t, 42> block{};
      EXPECT_EQ(ReadRadioBlock(block, 42, kLowPortBlockAddress), BusCancelled);
      break;
    }
    case Lands::Identification:
      EndInNextExchange(1500);
      EXPECT_EQ(IdentifyRadio(), IdentifyOutcome::NotConnected);
      break;
    case Lands::KeyingRead:
      // The keyed pass writes the value and its checksum, then reads the test frequency.
      EndAfterWriteTo(static_cast<uint16_t>(kLowPortBlockAddress + kLowPortBlockLength - 1), 1500);
      Press("F6");
      EXPECT_EQ(RunToEnd([] { LowPortScreen(kAlignmentBar); }), c.sig) << GridDump();
      break;
    case Lands::BlockWrite:
      EndAfterWriteTo(kBandLimitAddress, 1500);
      Press("Up F8");
      // A programming that fails on the way out leaves the screen by itself.
      EXPECT_NE(RunToEnd([] { BandwidthScreen(kAlignmentBar); }), -2) << GridDump();
      break;
    case Lands::Keyed:
      Press("F6");
      // Keyed, then the radio goes silent at the screen's key wait and the end comes there.
      World().SetScriptRefill([this, &c, ended = false]() mutable {
        if (std::exchange(ended, true)) return;
        GoSilent(c.silentFor);
        line_->NoteAskedNow();
        World().PushPause(10);
        World().PushEndRequest(c.sig);
      });
      EXPECT_EQ(RunToEnd([] { LowPortScreen(kAlignmentBar); }), c.sig) << GridDump();
      break;
  }
  MakeRadioSafeAtEnd();
  ASSERT_TRUE(line_->Asked()) << "the end never came";
  const uint64_t tookMs = World().ElapsedMs() - static_cast<uint64_t>(line_->AskedAtMs());
  const std::vector<std::string> heard = Heard();
  const std::vector<std::string> after = HeardSince(line_->HeardBefore());
  std::printf("[ figures ] end in %s: %.1f s of line time, %zu requests after it\n", c.name,
              static_cast<double>(tookMs) / 1000.0, after.size());
  EXPECT_LE(tookMs, kEndBoundMs);

  for (const std::string& h : after) {
    EXPECT_NE(h.rfind("L01", 0), 0u) << "keyed on after the end was asked for";
    // Of a radio that stays silent only the way out reads: the serial number before a settling write.
    if (c.silentFor == 0 && h[0] == 'y') {
      EXPECT_EQ(h.rfind("y B600/", 0), 0u) << "the work cut short read on: " << h;
    }
  }
  if (c.keyed) {
    bool dekeyed = false;
    for (const std::string& h : after) dekeyed = dekeyed || h.rfind("L81", 0) == 0;
    EXPECT_TRUE(dekeyed) << "no de-key after the end";
  }
  if (c.keyed || c.lands == Lands::BlockWrite || c.lands == Lands::BusRecovery) {
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back().substr(0, 1), "#") << "the last word to the radio is the reset";
  }
  if (c.silentFor > 0) {
    LetTheRadioCatchUp();
    EXPECT_FALSE(Radio().Keyed()) << "the transmitter is still keyed";
    EXPECT_FALSE(Radio().Stopped()) << "the radio was not reset";
    EXPECT_EQ(Radio().BitRate(), 1200u);
    EXPECT_EQ(Radio().Peek(static_cast<uint16_t>(kBandLimitAddress + kBandLimitLength)),
              BlockChecksumAt(Radio().Memory(), kBandLimitAddress, kBandLimitLength))
        << "the band limits were left apart from their checksum";
  }
  EXPECT_EQ(gSerialDriver.Timing.BusSpeed, 1200);
}

INSTANTIATE_TEST_SUITE_P(Cases, SilentRadioEndTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<EndCase>& test) { return std::string(test.param.name); });

}  // namespace
