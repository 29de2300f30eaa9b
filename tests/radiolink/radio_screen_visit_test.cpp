// Every way out of a radio screen leaves the radio safe: de-keyed, reset, at
// 1200 bits per second and with every block matching its checksum; the
// serial number screen never closes over a blank serial number; a radio
// swapped for another mid-screen gets no write; a radio that has gone does
// not trap the technician.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "alignment/alignment_fixture.h"
#include "case_names.h"
#include "alignment/alignment_screens.h"
#include "files/block_archive.h"
#include "platform/platform.h"
#include "platform/serial_ports_wrapper.h"
#include "radioinfo/bandwidth_screen.h"
#include "radioinfo/serial_number_screen.h"
#include "radiolink/bus_packet.h"
#include "radiolink/radio_commands.h"
#include "radiolink/radio_link_state.h"
#include "radiolink/radio_screen_visit.h"
#include "radiolink/serial_driver.h"
#include "record/service_record.h"
#include "record/sqlite_record_store.h"
#include "scratch_dir.h"
#include "sim/sim_serial_ports.h"
#include "ui/menu_bar_numbers.h"

namespace {

// The line to the simulated radio, which runs an action once the radio has
// heard and carried out a memory write into a given range (the program is
// then between two exchanges of that write).
class HookedLine : public SerialPortsWrapper {
 public:
  explicit HookedLine(std::shared_ptr<SimRadio> radio)
      : SerialPortsWrapper(std::make_unique<SimSerialPorts>(radio)), radio_(std::move(radio)) {}

  void AfterWriteTo(uint16_t from, uint16_t to, std::function<void()> action) {
    AfterRequest(
        [from, to](const RequestRecord& r) {
          return (r.opcode == 'Y' || r.opcode == 'X') && r.address >= from && r.address < to &&
                 r.outcome == RequestOutcome::Acknowledged;
        },
        std::move(action));
  }
  // Runs action once the radio has heard a request that matches.
  void AfterRequest(std::function<bool(const RequestRecord&)> match, std::function<void()> action) {
    match_ = std::move(match);
    action_ = std::move(action);
  }
  void BeginExchange() override {
    if (action_ && !radio_->Requests().empty() && match_(radio_->Requests().back())) {
      auto action = std::move(action_);
      action_ = nullptr;
      action();
    }
    SerialPortsWrapper::BeginExchange();
  }
  SimSerialPorts& Sim() { return static_cast<SimSerialPorts&>(Target()); }

 private:
  std::shared_ptr<SimRadio> radio_;
  std::function<bool(const RequestRecord&)> match_;
  std::function<void()> action_;
};

class RadioScreenExitTest : public AlignmentTest {
 protected:
  void UseHookedRadio(bool blankSerial) {
    auto radio = std::make_shared<SimRadio>(RadioModel::Vx27, blankSerial);
    UseRadio(radio);
    auto line = std::make_unique<HookedLine>(radio);
    line_ = line.get();
    World().SetSerial(std::move(line));
    SetBusSpeed(1200, kLineControl7E1);
    Identify();
  }
  HookedLine& Line() { return *line_; }


  uint16_t SecondBlock() { return Radio().PeekWord(kSecondBlockPointerAddress); }
  // Every block of the codeplug matches its checksum byte.
  void ExpectEveryBlockWhole() {
    EXPECT_TRUE(ChecksumHolds(kIdentityAddress, kIdentityLength)) << "identity";
    EXPECT_TRUE(ChecksumHolds(kLowPortBlockAddress, kLowPortBlockLength - 1)) << "low-port";
    EXPECT_TRUE(ChecksumHolds(kBandLimitAddress, kBandLimitLength)) << "band limits";
    EXPECT_TRUE(ChecksumHolds(SecondBlock(), SecondBlockLength(Radio().Memory()))) << "second alignment block";
  }
  void ExpectRadioSafe() {
    LetTheRadioCatchUp();
    EXPECT_FALSE(Radio().Keyed()) << "the transmitter is still keyed";
    EXPECT_EQ(Radio().BitRate(), 1200u);
    EXPECT_FALSE(Radio().Stopped()) << "the radio was not reset";
    EXPECT_EQ(gSerialDriver.Timing.BusSpeed, 1200) << "the line was not put back to 1200";
    ExpectEveryBlockWhole();
  }
  // Archive files in the current directory that hold a block of this radio.
  static int ArchivesOf(const std::string& serial) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(".")) {
      if (e.path().extension() != ".ARC") continue;
      const std::string bytes = ScratchDir::ReadFile(e.path().filename().string());
      BlockArchive archive;
      ArchiveProblem why;
      if (DecodeBlockArchive(std::vector<uint8_t>(bytes.begin(), bytes.end()), archive, why) &&
          archive.serial == serial) {
        ++n;
      }
    }
    return n;
  }
  std::string MemoryText(uint16_t address, int n) {
    const std::vector<uint8_t> b = Bytes(address, n);
    return std::string(b.begin(), b.end());
  }
  std::vector<uint8_t> Bytes(uint16_t address, int n) {
    std::vector<uint8_t> b;
    for (int i = 0; i < n; ++i) b.push_back(Radio().Peek(static_cast<uint16_t>(address + i)));
    return b;
  }

 private:
  HookedLine* line_ = nullptr;
};

enum class Moment {
  AtAKeyWait,       // the end arrives while the screen waits for a key
  DuringAWrite,     // between two exchanges of a block write
  UnderAFailurePopup,  // a write failed and its popup waits for F2
};

struct ExitCase {
  const char* name;
  void (*screen)(MenuBarNumber);
  bool blankSerial;
  const char* keys;
  Moment moment;
  // The block the hooked write goes to (its first byte and length), found on the radio.
  uint16_t (*block)(SimRadio&);
  int length;
  int sig;
};

uint16_t LowPortValue(SimRadio&) { return 0xB648; }
uint16_t BandLimits(SimRadio&) { return kBandLimitAddress; }
uint16_t Identity(SimRadio&) { return kIdentityAddress; }
uint16_t BatteryThreshold(SimRadio& r) { return static_cast<uint16_t>(r.PeekWord(kSecondBlockPointerAddress) + 0x16); }

const ExitCase kExitCases[] = {
    {"low_port_keyed_sigterm", LowPortScreen, false, "F6", Moment::AtAKeyWait, LowPortValue, 1, SIGTERM},
    {"low_port_keyed_sighup", LowPortScreen, false, "F6", Moment::AtAKeyWait, LowPortValue, 1, SIGHUP},
    {"low_port_keyed_sigint", LowPortScreen, false, "F6 Up", Moment::AtAKeyWait, LowPortValue, 1, SIGINT},
    {"low_port_keyed_value_write_sigterm", LowPortScreen, false, "F6", Moment::DuringAWrite, LowPortValue, 1, SIGTERM},
    {"low_port_keyed_value_write_sighup", LowPortScreen, false, "F6 Up", Moment::DuringAWrite, LowPortValue, 1,
     SIGHUP},
    {"battery_step_write_sigterm", BatteryThresholdScreen, false, "Up", Moment::DuringAWrite, BatteryThreshold, 1,
     SIGTERM},
    {"bandwidth_idle_sigint", BandwidthScreen, false, "Up", Moment::AtAKeyWait, BandLimits, 44, SIGINT},
    {"bandwidth_block_write_sigterm", BandwidthScreen, false, "Up F8", Moment::DuringAWrite, BandLimits, 44, SIGTERM},
    {"bandwidth_block_write_sighup", BandwidthScreen, false, "Up F8", Moment::DuringAWrite, BandLimits, 44, SIGHUP},
    {"bandwidth_failure_popup_sigterm", BandwidthScreen, false, "Up F8", Moment::UnderAFailurePopup, BandLimits, 44,
     SIGTERM},
    {"bandwidth_failure_popup_sighup", BandwidthScreen, false, "Up F8", Moment::UnderAFailurePopup, BandLimits, 44,
     SIGHUP},
    {"serial_number_block_write_sigterm", SerialNumberScreen, true, "text:S9 F8", Moment::DuringAWrite, Identity, 42,
     SIGTERM},
    {"serial_number_block_write_sighup", SerialNumberScreen, true, "text:S9 F8", Moment::DuringAWrite, Identity, 42,
     SIGHUP},
    {"serial_number_failure_popup_sigterm", SerialNumberScreen, true, "text:S9 F8", Moment::UnderAFailurePopup,
     Identity, 42, SIGTERM},
    {"serial_number_failure_popup_sighup", SerialNumberScreen, true, "text:S9 F8", Moment::UnderAFailurePopup,
     Identity, 42, SIGHUP},
};

class EndOfProgramTest : public RadioScreenExitTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(EndOfProgramTest, LeavesTheRadioDekeyedResetAt1200AndWhole) {
  const ExitCase& c = GetParam();
  UseHookedRadio(c.blankSerial);
  const uint16_t block = c.block(Radio());
  const std::vector<uint8_t> before = Bytes(block, c.length);
  if (c.moment == Moment::DuringAWrite) {
    Line().AfterWriteTo(block, static_cast<uint16_t>(block + c.length), [this, &c] { World().RequestEnd(c.sig); });
  } else if (c.moment == Moment::UnderAFailurePopup) {
    // The next chunk is refused in all five attempts: popup 58 waits.
    Line().AfterWriteTo(block, static_cast<uint16_t>(block + c.length), [this] { FailRequest(1, 5, FaultKind::Nak); });
  }
  Press(c.keys);
  if (c.moment != Moment::DuringAWrite) World().PushEndRequest(c.sig);

  EXPECT_EQ(RunToEnd([&c] { c.screen(kAlignmentBar); }), c.sig) << GridDump();
  ExpectRadioSafe();
  const std::vector<std::string> heard = Heard();
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.back(), "#") << "the last word to the radio is the reset";
  // A keyed pass writes the value unchanged at first; the other writes change their block.
  if (c.moment == Moment::DuringAWrite && c.screen != LowPortScreen) {
    EXPECT_NE(Bytes(block, c.length), before) << "the write in progress was not finished";
  }
  if (std::string(c.keys).rfind("F6", 0) == 0) {
    int keyedAfterDekey = 0;
    for (const std::string& h : heard) keyedAfterDekey = h == "L01" ? 1 : h == "L81" ? 0 : keyedAfterDekey;
    EXPECT_EQ(keyedAfterDekey, 0) << "no de-key after the last key command";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, EndOfProgramTest, ::testing::ValuesIn(kExitCases),
                         [](const ::testing::TestParamInfo<ExitCase>& test) { return std::string(test.param.name); });

// A critical error's "terminate" inside a radio screen (an archive that
// cannot be written) ends the program by way of the same exit rules.
TEST_F(RadioScreenExitTest, ACriticalErrorsTerminateLeavesTheRadioSafe) {
  UseHookedRadio(false);
  Press("F6");
  // As the box leaves it once answered with F10 in the middle of the keyed
  // pass (its own key wait is the box's test): the program is terminating.
  Line().AfterWriteTo(0xB648, 0xB649, [] { gKeyboard.Terminating = true; });
  EXPECT_EQ(RunToEnd([] { LowPortScreen(kAlignmentBar); }), 0);
  ExpectRadioSafe();
}

// Keyed, mid-write (Up after F6), the radio takes a damaged character for
// the PC falling back and follows to 1200, and the end comes then: the
// de-key it could not hear at 9600 goes again once the radio is found at
// 1200, before the reset, the last word to the radio.
TEST_F(RadioScreenExitTest, AnEndAfterTheRadioFollowedAFallBackDekeysBeforeTheReset) {
  UseHookedRadio(false);
  const auto fallBackAndEnd = [this] {
    std::vector<RadioTransmission> ignored;
    Radio().Hear(ReceivedChar{0x00, kFramingError, std::max(Line().Sim().LineNowNs(), Radio().ReplyEnd())}, ignored);
    World().RequestEnd(SIGTERM);
  };
  // F6's own pass writes the value first; the keyed one is the second.
  Line().AfterWriteTo(0xB648, 0xB649, [this, fallBackAndEnd] { Line().AfterWriteTo(0xB648, 0xB649, fallBackAndEnd); });
  Press("F6 Up");
  EXPECT_EQ(RunToEnd([] { LowPortScreen(kAlignmentBar); }), SIGTERM) << GridDump();
  ExpectRadioSafe();
  const std::vector<std::string> heard = Heard();
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.back(), "#") << "the last word to the radio is the reset";
  bool keyed = false;
  for (const std::string& h : heard) {
    keyed = h == "L01" ? true : h == "L81" ? false : keyed;
    EXPECT_FALSE(h == "#" && keyed) << "a reset went to a keyed radio";
  }
}

// F8 fails part-way on a radio without a serial number: F10 first puts the
// block back whole (the blank serial number with its checksum), then finds
// the serial number blank and keeps the technician on the screen; F8 again
// programs it and F10 leaves.
TEST_F(RadioScreenExitTest, TheSerialNumberScreenNeverClosesOverABlankSerialNumber) {
  UseHookedRadio(true);
  Line().AfterWriteTo(kIdentityAddress, kIdentityAddress + kIdentityLength,
                      [this] { FailRequest(1, 5, FaultKind::NoReply); });
  Press("text:S9 F8 F2 F10");
  EXPECT_EQ(RunToEnd([] { SerialNumberScreen(kAlignmentBar); }), -2) << "the screen closed";
  EXPECT_EQ(StatusText(), "Serial Number Empty !|Must Program S/N Before Exit") << GridDump();
  EXPECT_TRUE(ChecksumHolds(kIdentityAddress, kIdentityLength));
  EXPECT_EQ(MemoryText(kIdentityAddress, 10), std::string(10, ' '));

  Press("text:S9 F8 F10");
  EXPECT_EQ(RunToEnd([] { SerialNumberScreen(kAlignmentBar); }), -1) << GridDump();
  EXPECT_EQ(MemoryText(kIdentityAddress, 10), "S9        ");
  ExpectRadioSafe();
}

// Another radio on the line mid-screen: its serial number is read again
// before the first write, it gets no write at all, and the screen opened
// again identifies it, archives its block and programs it.
TEST_F(RadioScreenExitTest, ARadioSwappedMidScreenGetsNoWrite) {
  UseHookedRadio(false);
  SimRadio probe(RadioModel::Vx27);
  probe.BecomeAnother("OTHER00001");
  const std::vector<uint8_t> other(probe.Memory().begin(), probe.Memory().end());
  bool swapped = false;
  World().SetScriptRefill([this, &swapped] {
    if (swapped) return;
    swapped = true;
    Radio().BecomeAnother("OTHER00001");
    ForgetRequests();
    Press("F8");
  });
  Press("Up");
  EXPECT_EQ(RunToEnd([] { BandwidthScreen(kAlignmentBar); }), -2);
  World().SetScriptRefill(nullptr);
  ASSERT_TRUE(swapped);
  EXPECT_NE(GridDump().find("Another Radio Is Connected."), std::string::npos) << GridDump();
  EXPECT_TRUE(HeardWrites().empty()) << HeardWrites().front();
  EXPECT_EQ(std::vector<uint8_t>(Radio().Memory().begin(), Radio().Memory().end()), other);
  EXPECT_EQ(ArchivesOf("OTHER00001"), 0);

  Press("Up F8 F10");
  EXPECT_EQ(RunToEnd([] { BandwidthScreen(kAlignmentBar); }), -1) << GridDump();
  EXPECT_NE(Bytes(kBandLimitAddress, kBandLimitLength),
            std::vector<uint8_t>(other.begin() + kBandLimitAddress, other.begin() + kBandLimitAddress + kBandLimitLength))
      << "the screen opened again did not program the radio now connected";
  EXPECT_EQ(ArchivesOf("OTHER00001"), 1) << "the other radio's block was not archived";
  ExpectRadioSafe();
}

// Another radio put in the radio's place after a write went through, while
// the line was left idle, so that no exchange failed: the serial number is
// read again before the next write, and the other radio gets none.
struct SwapCase {
  const char* name;
  std::function<void(MenuBarNumber)> screen;
  const char* first;   // the keys of a write that goes through
  const char* second;  // those of the write that must not
  const char* told;
};
void PrintTo(const SwapCase& c, std::ostream* os) { *os << c.name; }

class RadioSwappedWhileIdleTest : public RadioScreenExitTest, public ::testing::WithParamInterface<SwapCase> {};

TEST_P(RadioSwappedWhileIdleTest, GetsNoFurtherWrite) {
  const SwapCase& c = GetParam();
  UseHookedRadio(false);
  SimRadio probe(RadioModel::Vx27);
  probe.BecomeAnother("OTHER00001");
  const std::vector<uint8_t> other(probe.Memory().begin(), probe.Memory().end());
  size_t writesBefore = 0;
  bool swapped = false;
  World().SetScriptRefill([&] {
    if (swapped) return;
    swapped = true;
    writesBefore = HeardWrites().size();
    Radio().BecomeAnother("OTHER00001");
    ForgetRequests();
    Pause(2000);
    Press(c.second);
  });
  Press(c.first);
  EXPECT_EQ(RunToEnd([&c] { c.screen(kAlignmentBar); }), -2) << GridDump();
  World().SetScriptRefill(nullptr);
  ASSERT_TRUE(swapped);
  EXPECT_GT(writesBefore, 0u);
  EXPECT_TRUE(HeardWrites().empty()) << HeardWrites().front();
  EXPECT_EQ(std::vector<uint8_t>(Radio().Memory().begin(), Radio().Memory().end()), other) << "the other radio was written";
  EXPECT_NE(GridDump().find(c.told), std::string::npos) << GridDump();
}

INSTANTIATE_TEST_SUITE_P(
    Screens, RadioSwappedWhileIdleTest,
    ::testing::Values(SwapCase{"bandwidth programming", BandwidthScreen, "Up F8", "Up F8", "Another Radio Is Connected."},
                      SwapCase{"low-port value keyed", LowPortScreen, "F6 Up", "Up", "Another Radio Is Connected."}),
    CaseName());

// Another radio on the line between two chunks of a programming, the next
// chunk refused: the bus recovery reads the serial number before it repeats
// the write, and the other radio gets none.
TEST_F(RadioScreenExitTest, TheRecoveryRepeatsNoWriteToAnotherRadio) {
  UseHookedRadio(false);
  SimRadio probe(RadioModel::Vx27);
  probe.BecomeAnother("OTHER00001");
  const std::vector<uint8_t> other(probe.Memory().begin(), probe.Memory().end());
  Line().AfterWriteTo(kBandLimitAddress, kBandLimitAddress + kBandLimitLength, [this] {
    Radio().BecomeAnother("OTHER00001");
    FailRequest(1, 5, FaultKind::Nak);
  });
  int refills = 0;
  World().SetScriptRefill([this, &refills] {
    if (++refills <= 12) Keys(refills % 2 ? "F2" : "F10");
  });
  Press("Up F8");
  EXPECT_EQ(RunToEnd([] { BandwidthScreen(kAlignmentBar); }), -1) << GridDump();
  World().SetScriptRefill(nullptr);
  EXPECT_EQ(std::vector<uint8_t>(Radio().Memory().begin(), Radio().Memory().end()), other)
      << "the other radio was written";
}

// The radio gone mid-screen: F10 on the serial number screen leaves with a
// warning instead of trapping the technician, and the way out is short.
TEST_F(RadioScreenExitTest, AScreenCanBeLeftWhenTheRadioHasGone) {
  UseHookedRadio(false);
  int refills = 0;
  World().SetScriptRefill([this, &refills] {
    if (++refills == 1) {
      FailFromNextRequest(FaultKind::NoReply);
      ForgetRequests();
      Keys("F10");
    } else if (refills == 2) {
      EXPECT_NE(GridDump().find("Radio Not Responding:"), std::string::npos) << GridDump();
      Keys("F2");
    }
  });
  Press("");
  EXPECT_EQ(RunToEnd([] { SerialNumberScreen(kAlignmentBar); }), -1) << "the technician is kept on the screen";
  World().SetScriptRefill(nullptr);
  EXPECT_EQ(refills, 2);
  // The line's own clock from the first request lost to the last one sent.
  int64_t first = -1, last = 0;
  for (const RequestRecord& r : Radio().Requests()) {
    if (r.outcome == RequestOutcome::Ignored && first < 0) first = r.at;
    last = r.at;
  }
  std::printf("[ figures ] radio gone: %d requests, %.1f s of line time from F10 to the screen closed\n",
              static_cast<int>(Radio().Requests().size()), static_cast<double>(last - first) / 1e9);
}

// --- The device lost, and another radio on the same path ---

enum class LostAt {
  MidWrite,   // between two chunks of a programming or two bytes of an adjustment
  MidSettle,  // a programming failed, and F10 settles its block
  Keyed,      // while the transmitter is keyed
};

struct ReconnectCase {
  const char* name;
  void (*screen)(MenuBarNumber);
  bool blankSerial;
  const char* keys;
  uint16_t (*block)(SimRadio&);
  int length;
  LostAt at;
  int away;  // exchanges begun while the device is away
  // The other radio listens at the speed the line was at (an earlier session
  // left it there), not at its power-on 1200.
  bool atLineSpeed;
  const char* told;  // what the technician is shown of the first radio's block
};

const ReconnectCase kReconnects[] = {
    {"bandwidth_mid_write", BandwidthScreen, false, "Up F8", BandLimits, 44, LostAt::MidWrite, 0, true,
     "Radio 527H041902: Band Limits"},
    {"bandwidth_mid_write_power_on", BandwidthScreen, false, "Up F8", BandLimits, 44, LostAt::MidWrite, 0, false,
     "Radio 527H041902: Band Limits"},
    {"bandwidth_mid_write_away", BandwidthScreen, false, "Up F8", BandLimits, 44, LostAt::MidWrite, 3, true,
     "Radio 527H041902: Band Limits"},
    {"bandwidth_mid_settle", BandwidthScreen, false, "Up F8", BandLimits, 44, LostAt::MidSettle, 0, true,
     "Radio 527H041902: Band Limits"},
    {"serial_number_mid_write", SerialNumberScreen, true, "text:S9 F8", Identity, 42, LostAt::MidWrite, 0, true,
     "Radio           : Identity"},
    {"serial_number_mid_settle", SerialNumberScreen, true, "text:S9 F8", Identity, 42, LostAt::MidSettle, 2, true,
     "Radio           : Identity"},
    {"serial_number_mid_settle_power_on", SerialNumberScreen, true, "text:S9 F8", Identity, 42, LostAt::MidSettle, 0,
     false, "Radio           : Identity"},
    {"low_port_keyed", LowPortScreen, false, "F6 Up", LowPortValue, 1, LostAt::Keyed, 0, true,
     "Radio 527H041902: Low Port"},
    {"low_port_keyed_away", LowPortScreen, false, "F6 Up", LowPortValue, 1, LostAt::Keyed, 4, true,
     "Radio 527H041902: Low Port"},
    {"low_port_keyed_power_on", LowPortScreen, false, "F6 Up", LowPortValue, 1, LostAt::Keyed, 0, false,
     "Radio 527H041902: Low Port"},
    {"battery_mid_write", BatteryThresholdScreen, false, "Up", BatteryThreshold, 1, LostAt::MidWrite, 0, true,
     "Radio 527H041902: 2nd Alignment"},
};

class ReconnectTest : public RadioScreenExitTest, public ::testing::WithParamInterface<ReconnectCase> {};

// Whatever the screen does once the other radio answers, it writes nothing
// into it and never keys it, and the technician is told whose block is left
// apart and which archive mends it.
TEST_P(ReconnectTest, TheRadioOnTheLineThatCameBackGetsNothing) {
  const ReconnectCase& c = GetParam();
  UseHookedRadio(c.blankSerial);
  SimRadio probe(RadioModel::Vx27);
  probe.BecomeAnother("OTHER00001");
  const std::vector<uint8_t> otherBefore(probe.Memory().begin(), probe.Memory().end());
  // At the line's speed the first radio's own object becomes the other one,
  // in the link state it was left in.
  std::shared_ptr<SimRadio> other = c.atLineSpeed ? nullptr : std::make_shared<SimRadio>(RadioModel::Vx27);
  SimRadio& comesBack = other ? *other : Radio();
  const uint16_t block = c.block(Radio());
  const auto end = static_cast<uint16_t>(block + (c.length > 1 ? c.length : 2));
  const auto lose = [this, other, &comesBack, &c] {
    comesBack.BecomeAnother("OTHER00001");
    comesBack.ClearRequests();
    Line().Sim().LoseDevice(1, c.away, other);
  };
  if (c.at == LostAt::MidSettle) {
    // The programming fails after its first chunk; the settle's first write brings the swap.
    Line().AfterWriteTo(block, end, [this, block, end, lose] {
      FailRequest(1, 5, FaultKind::NoReply);
      Line().AfterWriteTo(block, end, lose);
    });
  } else {
    Line().AfterWriteTo(block, end, lose);
  }
  std::string seen;
  int refills = 0;
  World().SetScriptRefill([this, &seen, &refills] {
    seen += GridDump();
    // Each popup answered, then F10 until the screen is left.
    if (++refills < 12) Keys(refills % 2 ? "F2" : "F10");
  });
  Press(c.keys);
  EXPECT_EQ(RunToEnd([&c] { c.screen(kAlignmentBar); }), -1) << GridDump();
  World().SetScriptRefill(nullptr);

  EXPECT_EQ(std::vector<uint8_t>(comesBack.Memory().begin(), comesBack.Memory().end()), otherBefore)
      << "the other radio's memory changed";
  for (const RequestRecord& r : comesBack.Requests()) {
    EXPECT_FALSE(r.opcode == 'Y' || r.opcode == 'X') << "the other radio heard " << DescribeRequest(r);
    EXPECT_FALSE(r.opcode == 'L' && r.data.size() > 1 && r.data[1] == 0x01) << "the other radio was keyed";
  }
  EXPECT_FALSE(comesBack.Keyed());
  EXPECT_NE(seen.find("Another Radio Is Connected."), std::string::npos) << seen;
  EXPECT_NE(seen.find(c.told), std::string::npos) << seen;
  EXPECT_NE(seen.find("Block Left Apart From Its Checksum."), std::string::npos) << seen;
  // The archive of the block as read is named where there is one.
  if (c.screen == BandwidthScreen || c.screen == SerialNumberScreen) {
    EXPECT_NE(seen.find(".ARC"), std::string::npos) << seen;
  }
  // The record shows who answered on the line that came back.
  RecordVisitEnd();
  std::string why;
  auto record = OpenSqliteRecordForReading("VXTOOL.DB", why);
  ASSERT_TRUE(record) << why;
  bool shown = false;
  for (const VisitRow& v : record->Visits(std::nullopt, "")) {
    VisitRecord r;
    ASSERT_TRUE(record->LoadVisit(v.id, r));
    for (const ReadRow& read : r.reads) {
      shown = shown || (read.address == kIdentityAddress && read.bytes.size() >= 10 &&
                        std::string(read.bytes.begin(), read.bytes.begin() + 10) == "OTHER00001");
    }
  }
  EXPECT_TRUE(shown) << "the record does not show the other radio's answer";
}

INSTANTIATE_TEST_SUITE_P(Cases, ReconnectTest, ::testing::ValuesIn(kReconnects),
                         [](const ::testing::TestParamInfo<ReconnectCase>& test) { return std::string(test.param.name); });

// --- A radio that restarts mid-programming ---

struct ProgrammingCase {
  const char* name;
  void (*screen)(MenuBarNumber);
  bool blankSerial;
  const char* keys;
  uint16_t (*block)(SimRadio&);
  int length;
};

const ProgrammingCase kProgrammings[] = {
    {"bandwidth", BandwidthScreen, false, "Up F8", BandLimits, 44},
    {"serial_number", SerialNumberScreen, true, "text:Z9 F8", Identity, 42},
};

// Requests from the screen's opening to well past its programming and its way out.
constexpr int kRestartPoints = 30;

class RestartTest : public RadioScreenExitTest,
                    public ::testing::WithParamInterface<std::tuple<ProgrammingCase, int>> {};

// The radio goes dead for three requests at each request of the screen in
// turn and comes back at 1200 as after power-on: the screen finds it again,
// and leaves its block as it was or as programmed, matching its checksum,
// or tells the technician what is left apart. Never silent.
TEST_P(RestartTest, TheBlockIsSettledOrTold) {
  const auto& [c, at] = GetParam();
  UseHookedRadio(c.blankSerial);
  const uint16_t block = c.block(Radio());
  const std::vector<uint8_t> before = Bytes(block, c.length + 1);
  Fault dead;
  dead.kind = FaultKind::Dead;
  dead.request = Radio().RequestsStarted() + at;
  dead.times = 3;
  Radio().Faults().Add(dead);
  std::string seen;
  int refills = 0;
  World().SetScriptRefill([this, &seen, &refills] {
    seen += GridDump();
    if (++refills < 16) Keys(refills % 2 ? "F2" : "F10");
  });
  const uint64_t startMs = ThePlatform().MonotonicMs();
  Press(c.keys);
  EXPECT_EQ(RunToEnd([&c] { c.screen(kAlignmentBar); }), -1) << "the screen was not left\n" << GridDump();
  World().SetScriptRefill(nullptr);
  const double seconds = static_cast<double>(ThePlatform().MonotonicMs() - startMs) / 1000.0;
  LetTheRadioCatchUp();

  EXPECT_FALSE(Radio().Keyed());
  EXPECT_EQ(Radio().BitRate(), 1200u);
  const std::vector<uint8_t> after = Bytes(block, c.length + 1);
  // The same radio came back: its block is put back whole, never left for
  // the technician to mend.
  EXPECT_TRUE(ChecksumHolds(block, c.length)) << "the block is left apart\n" << seen;
  if (after != before && c.screen == SerialNumberScreen) {
    EXPECT_EQ(MemoryText(block, 10), "Z9        ") << "the block holds neither the old nor the new serial number";
  }
  const double keys = static_cast<double>(std::count(c.keys, c.keys + std::strlen(c.keys), ' ') + 2);
  std::printf("[ figures ] %s restart at request %d: %s, %.1f s of line time beyond the keys' pauses\n", c.name, at,
              after == before ? "as it was" : "programmed", seconds - keys * kSettleMs / 1000.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, RestartTest,
                         ::testing::Combine(::testing::ValuesIn(kProgrammings), ::testing::Range(1, kRestartPoints + 1)),
                         [](const ::testing::TestParamInfo<std::tuple<ProgrammingCase, int>>& test) {
                           return std::string(std::get<0>(test.param).name) + "_request_" +
                                  std::to_string(std::get<1>(test.param));
                         });


// --- A keyed value write cut between the value and its checksum ---

// Who is on the line once the value went in and before its checksum.
enum class BackAs {
  SameRadio,       // the adapter's device lost and back, the radio as it was (keyed, at 9600)
  RadioRestarted,  // its simulator ended and started again on its memory: power-on, 1200
  RadioRebooted,   // the radio goes dead for a few requests and comes back at power-on
  AnotherRadio,    // the device back with another radio on it
};

// Where the value's write was cut.
enum class CutAt {
  AfterTheValue,         // the value acknowledged, the line gone at once
  AfterTheValueAway,     // the same, and two exchanges fail while the line is away
  ValueReplyLost,        // the radio took the value, every reply to it was lost
};

// How the program then ends.
enum class EndBy { Sigterm, Sighup, Esc, F10, SigtermAtTheLoss };

using CutWriteCase = std::tuple<BackAs, CutAt, EndBy>;

class CutWriteTest : public RadioScreenExitTest, public ::testing::WithParamInterface<CutWriteCase> {};

// Keyed, Up: the keyed pass writes the new value, and the line goes before
// its checksum. The same radio back gets the checksum (its block
// whole with the new value) on the way out however the program ends; another
// radio gets no write at all; either is left de-keyed, reset and at 1200.
TEST_P(CutWriteTest, TheSameRadioIsSettledAndAnotherGetsNothing) {
  const auto [back, cut, end] = GetParam();
  UseHookedRadio(false);
  const uint8_t valueBefore = Radio().Peek(0xB648);
  std::shared_ptr<SimRadio> onLine;
  SimRadio other(RadioModel::Vx27);
  other.BecomeAnother("OTHER00001");
  const std::vector<uint8_t> otherBefore(other.Memory().begin(), other.Memory().end());
  const int endSignal = end == EndBy::Sighup ? SIGHUP : SIGTERM;
  const int away = cut == CutAt::AfterTheValueAway ? 2 : 0;
  const auto lose = [&, back = back, end = end] {
    switch (back) {
      case BackAs::SameRadio:
        Line().Sim().LoseDevice(1, away);
        break;
      case BackAs::RadioRestarted:
        onLine = std::make_shared<SimRadio>(RadioModel::Vx27);
        onLine->Memory() = Radio().Memory();
        onLine->PowerOn();
        Line().Sim().LoseDevice(1, away, onLine);
        break;
      case BackAs::RadioRebooted: {
        Fault dead;
        dead.kind = FaultKind::Dead;
        dead.request = Radio().RequestsStarted() + 1;
        dead.times = 3 + away;
        Radio().Faults().Add(dead);
        break;
      }
      case BackAs::AnotherRadio:
        onLine = std::make_shared<SimRadio>(RadioModel::Vx27);
        onLine->Memory() = other.Memory();
        Line().Sim().LoseDevice(1, away, onLine);
        break;
    }
    if (end == EndBy::SigtermAtTheLoss) World().RequestEnd(SIGTERM);
  };
  // F6's own pass writes the value as it was, with its checksum; the keyed
  // pass after Up writes the new one.
  const auto cutTheNewValue = [&, cut = cut] {
    if (cut != CutAt::ValueReplyLost) {
      Line().AfterWriteTo(0xB648, 0xB649, lose);
      return;
    }
    // The check of the serial number comes right before the value's write.
    Line().AfterRequest(
        [](const RequestRecord& r) { return r.opcode == 'y' && r.address == kIdentityAddress; },
        [&] {
          Fault lost;
          lost.kind = FaultKind::TruncateReply;
          lost.request = Radio().RequestsStarted() + 1;
          lost.times = kExchangeAttempts;
          lost.position = 0;
          Radio().Faults().Add(lost);
          Line().AfterWriteTo(0xB648, 0xB649, lose);
        });
  };
  Line().AfterWriteTo(0xB666, 0xB667, cutTheNewValue);
  int refills = 0;
  std::string seen;
  World().SetScriptRefill([&, end = end] {
    seen += GridDump();
    ++refills;
    if (end == EndBy::Sigterm || end == EndBy::Sighup) {
      World().RequestEnd(endSignal);
      Pause(kKeyGapMs);
      return;
    }
    // Each popup answered, then the key that leaves.
    if (refills < 12) Keys(refills % 2 ? "F2" : end == EndBy::Esc ? "Esc" : "F10");
  });
  Press("F6 Up");
  const bool byKey = end == EndBy::Esc || end == EndBy::F10;
  EXPECT_EQ(RunToEnd([] { LowPortScreen(kAlignmentBar); }), byKey ? -1 : endSignal) << GridDump();
  World().SetScriptRefill(nullptr);
  seen += GridDump();
  LetTheRadioCatchUp();

  if (cut == CutAt::ValueReplyLost) {
    const std::vector<std::string> heard = Heard();
    const auto valueWrites =
        std::count_if(heard.begin(), heard.end(), [](const std::string& h) { return h.rfind("Y B648=", 0) == 0; });
    EXPECT_GE(valueWrites, 1 + kExchangeAttempts) << "the new value's write was not the one cut";
  }
  SimRadio& radio = onLine ? *onLine : Radio();
  EXPECT_FALSE(radio.Keyed()) << "the transmitter is still keyed";
  EXPECT_EQ(radio.BitRate(), 1200u);
  EXPECT_FALSE(radio.Stopped()) << "the radio was not reset";
  EXPECT_EQ(gSerialDriver.Timing.BusSpeed, 1200);
  if (back == BackAs::AnotherRadio) {
    EXPECT_EQ(std::vector<uint8_t>(radio.Memory().begin(), radio.Memory().end()), otherBefore)
        << "the other radio's memory changed";
    for (const RequestRecord& r : radio.Requests()) {
      EXPECT_FALSE(r.opcode == 'Y' || r.opcode == 'X') << "the other radio heard " << DescribeRequest(r);
    }
    // A popup is shown only while the program goes on.
    if (byKey) {
      EXPECT_NE(seen.find("Radio 527H041902: Low Port"), std::string::npos) << seen;
    }
    return;
  }
  EXPECT_NE(radio.Peek(0xB648), valueBefore) << "the value did not reach the radio";
  EXPECT_EQ(radio.Peek(0xB666), BlockChecksumAt(radio.Memory(), kLowPortBlockAddress, kLowPortBlockLength - 1))
      << "the low-port block is left apart from its checksum\n" << seen;
}

std::string CutWriteName(const ::testing::TestParamInfo<CutWriteCase>& info) {
  static constexpr const char* kBack[] = {"same_radio", "restarted", "rebooted", "another_radio"};
  static constexpr const char* kCut[] = {"after_the_value", "after_the_value_away", "value_reply_lost"};
  static constexpr const char* kEnd[] = {"sigterm", "sighup", "esc", "f10", "sigterm_at_the_loss"};
  const auto [back, cut, end] = info.param;
  return std::string(kBack[static_cast<int>(back)]) + "_" + kCut[static_cast<int>(cut)] + "_" +
         kEnd[static_cast<int>(end)];
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CutWriteTest,
    ::testing::Combine(::testing::Values(BackAs::SameRadio, BackAs::RadioRestarted, BackAs::RadioRebooted,
                                         BackAs::AnotherRadio),
                       ::testing::Values(CutAt::AfterTheValue, CutAt::AfterTheValueAway, CutAt::ValueReplyLost),
                       ::testing::Values(EndBy::Sigterm, EndBy::Sighup, EndBy::Esc, EndBy::F10,
                                         EndBy::SigtermAtTheLoss)),
    CutWriteName);

// Who answers once the screen was left with the new value's checksum unwritten.
enum class LaterOnTheLine { SameRadio, RadioRestarted, AnotherRadio };

// When the radio is asked again.
enum class Then { ProgramExits, EndSignal, NextScreen };

struct LeftOpenCase {
  const char* name;
  LaterOnTheLine later;
  Then then;
  int endSignal;
};

const LeftOpenCase kLeftOpen[] = {
    {"same_radio_exit", LaterOnTheLine::SameRadio, Then::ProgramExits, 0},
    {"same_radio_sigterm", LaterOnTheLine::SameRadio, Then::EndSignal, SIGTERM},
    {"same_radio_next_screen", LaterOnTheLine::SameRadio, Then::NextScreen, 0},
    {"restarted_exit", LaterOnTheLine::RadioRestarted, Then::ProgramExits, 0},
    {"restarted_sighup", LaterOnTheLine::RadioRestarted, Then::EndSignal, SIGHUP},
    {"restarted_next_screen", LaterOnTheLine::RadioRestarted, Then::NextScreen, 0},
    {"another_radio_exit", LaterOnTheLine::AnotherRadio, Then::ProgramExits, 0},
    {"another_radio_sigterm", LaterOnTheLine::AnotherRadio, Then::EndSignal, SIGTERM},
    {"another_radio_next_screen", LaterOnTheLine::AnotherRadio, Then::NextScreen, 0},
};

class LeftOpenTest : public RadioScreenExitTest, public ::testing::WithParamInterface<LeftOpenCase> {};

// Keyed, Up, and the line goes between the new value and its checksum and
// stays away while the technician leaves the screen: the block cannot be
// settled then. When the line is back by the program's end or the next
// radio screen, the same radio gets its checksum (and its block whole) and
// another radio nothing.
TEST_P(LeftOpenTest, TheWriteIsSettledWhenTheSameRadioAnswersAgain) {
  const LeftOpenCase& c = GetParam();
  UseHookedRadio(false);
  const uint8_t valueBefore = Radio().Peek(0xB648);
  constexpr int kAwayForAll = 100000;
  Line().AfterWriteTo(0xB666, 0xB667, [this] {
    Line().AfterWriteTo(0xB648, 0xB649, [this] { Line().Sim().LoseDevice(1, kAwayForAll); });
  });
  int refills = 0;
  World().SetScriptRefill([this, &refills] {
    if (++refills < 12) Keys(refills % 2 ? "F10" : "F2");
  });
  Press("F6 Up");
  EXPECT_EQ(RunToEnd([] { LowPortScreen(kAlignmentBar); }), -1) << GridDump();
  World().SetScriptRefill(nullptr);
  ASSERT_NE(Radio().Peek(0xB666), BlockChecksumAt(Radio().Memory(), kLowPortBlockAddress, kLowPortBlockLength - 1))
      << "the block was settled with the line away";

  std::shared_ptr<SimRadio> back;
  SimRadio other(RadioModel::Vx27);
  other.BecomeAnother("OTHER00001");
  if (c.later == LaterOnTheLine::RadioRestarted) {
    Radio().PowerOn();
  } else if (c.later == LaterOnTheLine::AnotherRadio) {
    back = std::make_shared<SimRadio>(RadioModel::Vx27);
    back->Memory() = other.Memory();
  }
  Line().Sim().LoseDevice(1, 0, back);
  if (c.then == Then::NextScreen) {
    // Another block's screen, left at once.
    int left = 0;
    World().SetScriptRefill([this, &left] {
      if (++left < 6) Keys(left % 2 ? "F10" : "F2");
    });
    EXPECT_EQ(RunToEnd([] { BatteryThresholdScreen(kAlignmentBar); }), -1) << GridDump();
    World().SetScriptRefill(nullptr);
  } else {
    if (c.then == Then::EndSignal) World().RequestEnd(c.endSignal);
    MakeRadioSafeAtEnd();
  }
  LetTheRadioCatchUp();

  SimRadio& radio = back ? *back : Radio();
  EXPECT_FALSE(radio.Keyed());
  EXPECT_EQ(radio.BitRate(), 1200u);
  EXPECT_FALSE(radio.Stopped()) << "the radio was not reset";
  if (c.later == LaterOnTheLine::AnotherRadio) {
    EXPECT_EQ(radio.Memory(), other.Memory()) << "the other radio's memory changed";
    for (const RequestRecord& r : radio.Requests()) {
      EXPECT_FALSE(r.opcode == 'Y' || r.opcode == 'X') << "the other radio heard " << DescribeRequest(r);
    }
    return;
  }
  EXPECT_NE(radio.Peek(0xB648), valueBefore);
  EXPECT_EQ(radio.Peek(0xB666), BlockChecksumAt(radio.Memory(), kLowPortBlockAddress, kLowPortBlockLength - 1))
      << "the low-port block is left apart from its checksum";
}

INSTANTIATE_TEST_SUITE_P(Cases, LeftOpenTest, ::testing::ValuesIn(kLeftOpen),
                         [](const ::testing::TestParamInfo<LeftOpenCase>& test) { return std::string(test.param.name); });

}  // namespace
