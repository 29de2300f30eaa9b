// The program dies at a chosen moment of its link work (as a request goes
// out: from then on the radio hears nothing more of it), and the guardian
// then starts from nothing but the state the program kept, its own
// exchanges met by faults of the line. Whatever the moment, a radio the
// program stopped is left reset: running, at 1200, de-keyed, its memory as
// it was.
#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <string>
#include <vector>

#include "alignment/alignment_screens.h"
#include "alignment_fixture.h"
#include "case_names.h"
#include "core/program_reset.h"
#include "platform/guardian.h"
#include "radiolink/bus_packet.h"
#include "radiolink/radio_guard.h"
#include "radiolink/radio_memory_map.h"

namespace {

// A request of the program's, as it goes out (at this attempt): the
// occurrence-th with this opcode (and, for a speed change, this speed
// byte), counted from the identification on.
struct Moment {
  uint8_t opcode;
  int occurrence;
  uint8_t speed = 0;
  int attempt = 1;
};

struct DeathCase {
  const char* name;
  // The program dies as this request goes out; occurrence 0: it lives to its
  // end (the screen left, its reset unanswered), the guardian acts on what
  // it kept last.
  Moment death;
  // After this request the next programFaultTimes requests of the program
  // fail this way (times 0: none), so that it dies in a bus recovery or
  // after a fall-back; occurrence -1: from its first request on, hitting
  // the reply's lead byte.
  Moment programFaultAfter;
  FaultKind programFault;
  int programFaultTimes;
  // The guardian's requests from its n-th on fail this way (times 0: none).
  int guardianFaultFrom;
  FaultKind guardianFault;
  int guardianFaultTimes;
};
void PrintTo(const DeathCase& c, std::ostream* os) { *os << c.name; }

struct Watch {
  SimRadio* radio = nullptr;
  const DeathCase* c = nullptr;
  int deathSeen = 0, faultSeen = 0;
  bool dead = false;
  std::vector<uint8_t> kept;
};
Watch gWatch;

bool Matches(std::span<const uint8_t> chars, const Moment& m) {
  // The lead, then each byte as two characters: the opcode's low byte is the
  // second, the speed the second data byte.
  const uint8_t opcode = DecodePair(chars[3], chars[4]);
  const uint8_t speed = chars.size() >= 15 ? DecodePair(chars[13], chars[14]) : 0;
  return m.occurrence > 0 && opcode == m.opcode && (m.speed == 0 || speed == m.speed);
}

void FailFromNext(SimRadio& radio, FaultKind kind, int times) {
  Fault f;
  f.kind = kind;
  // A fault made now can no longer reach the request just sent.
  f.request = radio.RequestsStarted() + 1;
  f.times = times;
  radio.Faults().Add(f);
}

void WatchForDeath(PacketDirection direction, std::span<const uint8_t> chars, BusStatus, int attempt) {
  Watch& w = gWatch;
  if (w.dead || direction != PacketDirection::Request || chars.size() < 11) return;
  if (attempt == 1 && Matches(chars, w.c->programFaultAfter) &&
      ++w.faultSeen == w.c->programFaultAfter.occurrence) {
    FailFromNext(*w.radio, w.c->programFault, w.c->programFaultTimes);
  }
  if (attempt != w.c->death.attempt || !Matches(chars, w.c->death) || ++w.deathSeen < w.c->death.occurrence) return;
  w.dead = true;
  w.kept = InMemoryGuardian().Kept();
  // The radio has this request whole, and nothing of the program after it.
  FailFromNext(*w.radio, FaultKind::NoReply, 0);
}

class GuardianResetTest : public AlignmentTest, public ::testing::WithParamInterface<DeathCase> {
 protected:
  void TearDown() override {
    WatchPackets(nullptr);
    gWatch = Watch{};
    AlignmentTest::TearDown();
  }
};

TEST_P(GuardianResetTest, TheRadioTheProgramStoppedIsLeftReset) {
  const DeathCase& c = GetParam();
  gWatch = Watch{&Radio(), &c, 0, 0, false, {}};
  WatchPackets(WatchForDeath);
  if (c.programFaultAfter.occurrence < 0) {
    Fault f;
    f.kind = c.programFault;
    f.request = Radio().RequestsStarted() + 1;
    f.times = c.programFaultTimes;
    f.position = 0;
    Radio().Faults().Add(f);
  }
  gKeyboard.CurrentKey = KeyNone;
  Press("F10");
  // Whatever the program makes of a radio gone quiet, until it waits for a key.
  (void)RunUntilScriptEnds([] {
    if (IdentifiedToGoOn(IdentifyRadio())) LowPortScreen(kAlignmentBar);
  });
  ASSERT_TRUE(gWatch.dead || c.death.occurrence == 0) << "the moment never came";
  ASSERT_TRUE(Radio().Stopped()) << "the program had not stopped the radio";
  const std::vector<uint8_t> kept = gWatch.dead ? gWatch.kept : InMemoryGuardian().Kept();
  WatchPackets(nullptr);

  // The guardian's process: nothing of the program but what it kept.
  Radio().Faults().Clear();
  ForgetRequests();
  ResetProgramState();
  World().RequestEnd(SIGKILL);
  if (c.guardianFaultTimes > 0) FailRequest(c.guardianFaultFrom, c.guardianFaultTimes, c.guardianFault);
  MakeRadioSafeAfterProgram(kept);
  LetTheRadioCatchUp();

  EXPECT_FALSE(Radio().Stopped()) << ::testing::PrintToString(Heard());
  EXPECT_EQ(Radio().BitRate(), 1200u);
  EXPECT_FALSE(Radio().Keyed());
  EXPECT_TRUE(HeardWrites().empty()) << "nothing of the guardian's to write";
}

constexpr Moment kNone{0, 0};
constexpr Moment kFirst{0, -1};
constexpr Moment kScreensMoveTo9600{kSpeedOpcode, 2, kSpeedHigh};
// The last write of the screen's way out, just before its reset at 9600.
constexpr Moment kLastWriteBeforeTheReset{kWriteXOpcode, 10};
constexpr FaultKind kNoReply = FaultKind::NoReply;

const DeathCase kCases[] = {
    {"the_identifications_stop", {kStopOpcode, 1}, kNone, kNoReply, 0, 1, kNoReply, 0},
    {"between_the_stop_and_the_read", {kReadOpcode, 1}, kNone, kNoReply, 0, 1, kNoReply, 0},
    {"the_identifications_move_to_9600", {kSpeedOpcode, 1, kSpeedHigh}, kNone, kNoReply, 0, 1, kNoReply, 0},
    {"the_screens_stop", {kStopOpcode, 3}, kNone, kNoReply, 0, 1, kNoReply, 0},
    {"the_screens_move_to_9600", kScreensMoveTo9600, kNone, kNoReply, 0, 1, kNoReply, 0},
    // The first read at 9600 refused at every attempt: the recovery replays
    // the move and the stop.
    {"the_bus_recoverys_stop", {kStopOpcode, 4}, kScreensMoveTo9600, FaultKind::Nak, 5, 1, kNoReply, 0},
    // The reset at 9600 unanswered at every attempt: the program falls back
    // to 1200 for it.
    {"the_reset_after_the_fall_back_to_1200", {kResetOpcode, 3}, kLastWriteBeforeTheReset, kNoReply, 5, 1, kNoReply, 0},
    {"the_programs_own_end_unanswered", kNone, kLastWriteBeforeTheReset, kNoReply, 0, 1, kNoReply, 0},
    // Every reply the program had came with its lead byte changed: the radio
    // was there all the same, and stopped.
    {"the_programs_replies_all_damaged", kNone, kFirst, FaultKind::CorruptReply, 0, 1, kNoReply, 8},
    // The same in the program's first exchange, which it died in.
    {"the_identifications_stop_tried_again", {kStopOpcode, 1, 0, 3}, kFirst, FaultKind::CorruptReply, 2, 1, kNoReply, 8},
    // The guardian's own exchanges met by a line's faults.
    {"guardian_reads_unanswered", {kReadOpcode, 1}, kNone, kNoReply, 0, 1, kNoReply, 8},
    {"guardian_echoes_lost", {kReadOpcode, 1}, kNone, kNoReply, 0, 1, FaultKind::DropEcho, 8},
    {"guardian_echoes_damaged", {kStopOpcode, 3}, kNone, kNoReply, 0, 1, FaultKind::CorruptEcho, 8},
    {"guardian_replies_framing", {kReadOpcode, 1}, kNone, kNoReply, 0, 1, FaultKind::ReplyFraming, 8},
    {"guardian_replies_short", kScreensMoveTo9600, kNone, kNoReply, 0, 1, FaultKind::ShortReply, 8},
    {"guardian_replies_twice", {kStopOpcode, 3}, kNone, kNoReply, 0, 1, FaultKind::DuplicateReply, 8},
    {"guardian_reset_unanswered", {kStopOpcode, 3}, kNone, kNoReply, 0, 2, kNoReply, 8},
    {"guardian_at_the_other_speed_unanswered", kScreensMoveTo9600, kNone, kNoReply, 0, 1, kNoReply, 8},
};
INSTANTIATE_TEST_SUITE_P(Moments, GuardianResetTest, ::testing::ValuesIn(kCases), CaseName());

// No radio ever replied and the program ended outside an exchange: its own
// attempts found nobody, and the guardian sends nothing (nor holds the line
// for a round of reads, which a command run again at once would find in use).
TEST_F(GuardianResetTest, ARadioThatNeverRepliedHearsNothingOnceTheProgramHasEnded) {
  FailFromNextRequest(FaultKind::NoReply);
  gKeyboard.CurrentKey = KeyNone;
  (void)RunUntilScriptEnds([] { (void)IdentifyRadio(); });
  const std::vector<uint8_t> kept = InMemoryGuardian().Kept();
  Radio().Faults().Clear();
  ForgetRequests();
  ResetProgramState();
  World().RequestEnd(SIGKILL);
  MakeRadioSafeAfterProgram(kept);
  EXPECT_TRUE(Heard().empty()) << ::testing::PrintToString(Heard());
}

}  // namespace
