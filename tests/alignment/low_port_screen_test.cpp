/*
 * Runs the low-port modulation screen against a simulated radio with keys queued beforehand, then
 * checks the work area's text, the requests the radio heard and the bytes left in its memory.
 * SetUp identifies the radio; a test then prepares memory, faults and keys before it calls Run.
 * Run gives true when the keys are used up with the screen still open, and false when F10 or Esc
 * left it. One rule runs through the cases: unkeyed changes stay on the screen, while a keyed pass
 * stores the value, then its checksum, and only then keys the transmitter.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "alignment/alignment_screens.h"
#include "alignment_fixture.h"
#include "case_names.h"
#include "files/block_archive.h"
#include "radiolink/radio_readout.h"
#include "screen/color_scheme.h"
#include "sim/codeplug_faults.h"
#include "radiolink/bus_packet.h"
#include "ui/menu_bars.h"
#include "ui/status_prompt.h"
#include "files/archive_words.h"

namespace {

using Strings = std::vector<std::string>;

// Offset 0x1D of the block at 0xB62B: 0xB62B + 0x1D = 0xB648.
constexpr uint16_t kValueAddress = 0xB648;
// Offset 0x3B, directly after the 0x3B summed bytes, which makes the block 60 bytes long with its
// checksum.
constexpr uint16_t kChecksumAddress = 0xB666;

class LowPortTest : public AlignmentTest {
 protected:
  void SetUp() override {
    AlignmentTest::SetUp();
    Identify();
  }
  // Changes the radio's memory directly, so no request is heard. The checksum has to be put right
  // as well, or the screen would find the block apart and ask before writing.
  void StoreValue(uint8_t v) {
    Radio().Poke(kValueAddress, v);
    FixChecksums(Radio().Memory());
  }
  bool BlockConsistent() { return ChecksumHolds(kLowPortBlockAddress, 0x3B); }
  std::string ValueText() { return WorkText(46, 10, 3); }
};

TEST_F(LowPortTest, OpeningShowsTheRadiosValueAndSetsUpTheTestChannel) {
  EXPECT_TRUE(Run(LowPortScreen));
  EXPECT_EQ(WorkText(30, 3, 19), "LOW PORT MODULATION");
  EXPECT_EQ(WorkText(30, 4, 19), std::string(19, static_cast<char>(196)));
  EXPECT_EQ(WorkText(25, 10, 17), "Relative Value = ");
  EXPECT_EQ(ValueText(), " 18");
  EXPECT_EQ(WorkText(24, 5, 2), " 0");
  EXPECT_EQ(WorkText(54, 5, 3), " 31");
  // The bar's scale puts 0 at column 25 and 31 at column 55. Integer division gives 30 * 18 / 31 =
  // 17 for the value 18, so its mark stands at column 42.
  EXPECT_EQ(WorkChar(25 + 30 * 18 / 31, 6), 177);
  // The frequency agrees with the channel word written below: 0x1928 is 6440 steps of 5 kHz, or
  // 32.2 MHz above the base of 403.0 MHz.
  EXPECT_EQ(WorkText(20, 14, 44), "TRANSMITTER OFF  Test Frequency 435.2000 MHz");
  EXPECT_EQ(PromptText(), "Use UP / DOWN Arrows To Adjust Value.|");
  EXPECT_NE(GridDump().find(":TX DEV"), std::string::npos);
  // The whole list is compared in order, so an added, dropped or moved request fails here. A small
  // y is a read with address and length, Y and X are writes, and L81 de-keys. The block's chunks
  // start 16 bytes apart yet ask for 17, one more than the bytes taken: 16 + 16 + 16 + 12 = 60.
  // The fault tests below count their request numbers along this list.
  EXPECT_EQ(Heard(), (Strings{// the link at 9600 bits per second
                              ".33", "!", ".30",
                              // the block
                              "y B62B/17", "y B63B/17", "y B64B/17", "y B65B/13",
                              // before the first write: the radio is the one identified
                              "y B600/11",
                              // modulation flag cleared
                              "y F01D/2", "y F01E/2", "y F088/2", "Y F088=05",
                              // test channel 0
                              "y B667/2", "y B653/2", "y B654/2", "X F060=19", "X F061=28", "X F062=19",
                              "X F063=28", "X F066=00", "X F040=F0", "X F041=60",
                              // the transmitter line, de-keyed
                              "y B669/2", "y B66A/2", "y B653/2", "y B654/2", "L81",
                              // the scratch channel's bytes 4 and 5, the modulation mode
                              "X F064=01", "X F065=01", "y F01D/2", "y F01E/2", "y F08A/2", "X F08A=05"}));
  EXPECT_EQ(Radio().BitRate(), 9600u);
  EXPECT_FALSE(Radio().Keyed());
}

TEST_F(LowPortTest, F6KeysTheRadioWithTheBlinkingLine) {
  Press("F6");
  EXPECT_TRUE(Run(LowPortScreen));
  EXPECT_TRUE(Radio().Keyed());
  EXPECT_EQ(WorkText(20, 14, 44), "TRANSMITTER ON   Test Frequency 435.2000 MHz");
  // The attribute byte is put together from the blink bit 0x80, the background colour shifted up
  // by four bits, and 0x0F as the foreground.
  EXPECT_EQ(WorkAttr(20, 14), 0x80 | gColors.BackgroundColor << 4 | 0x0F) << "bright white, blinking";
  EXPECT_TRUE(gKeyboard.TxTimerRunning);
  EXPECT_EQ(gRadioReadout.ScreenKeyed, 1);
  // F6 alone writes the value shown, so the byte is still 18 and the checksum must still fit it.
  EXPECT_EQ(Radio().Peek(kValueAddress), 18);
  EXPECT_TRUE(BlockConsistent());
}

TEST_F(LowPortTest, KeyedChangesAreWrittenWithTheirChecksumAndKeyedAgain) {
  // Copied before Run, because the keyed passes change these bytes. The copy serves both the
  // expected checksums and the comparison with the archive at the end.
  const std::vector<uint8_t> before(Radio().Memory().begin() + kLowPortBlockAddress,
                                    Radio().Memory().begin() + kLowPortBlockAddress + 60);
  // The checksum byte is the two's complement of the sum of bytes 0x00..0x3A.
  auto checksumWith = [&](uint8_t v) {
    unsigned sum = 0;
    // Only offset 0x1D differs from the original block, so the value under test takes its place in
    // the sum.
    for (int i = 0; i < 0x3B; ++i) sum += i == 0x1D ? v : before[static_cast<size_t>(i)];
    char text[16];
    // The outer remainder matters when the sum is a multiple of 256: a sum of 512 gives 256 - 0 =
    // 256, which must become 00. A sum of 496 leaves 240 and gives 16, written as 10 in hex.
    std::snprintf(text, sizeof text, "Y B666=%02X", (256 - sum % 256) % 256);
    return std::string(text);
  };
  // The first Up moves 18 to 19 on the screen only. F6 writes 19 and keys, Up writes 20, Down
  // writes 19 again, and F10 leaves.
  Press("Up F6 Up Down F10");
  EXPECT_FALSE(Run(LowPortScreen));
  EXPECT_EQ(gKeyboard.CurrentKey, KeyNone) << "left with F10, not Esc";
  EXPECT_FALSE(Radio().Keyed());
  EXPECT_FALSE(gKeyboard.TxTimerRunning);
  EXPECT_EQ(gRadioReadout.ScreenKeyed, 0);
  EXPECT_EQ(Radio().Peek(kValueAddress), 19) << "the last value written while keyed";
  EXPECT_TRUE(BlockConsistent());

  // Unkeyed, Up changes only the screen; each keyed pass writes value and
  // checksum, then keys again.
  Strings keyed;
  for (const std::string& r : Heard()) {
    // Keeps the writes to the block's address range and the transmitter requests. Reads start with
    // a small y, and the modulation flag's write goes to F088, so both drop out.
    if (r.rfind("Y B6", 0) == 0 || r[0] == 'L') keyed.push_back(r);
  }
  // The first L81 comes from the opening and the last from leaving. The three passes between them
  // write 0x13 = 19, 0x14 = 20 and 19 again, each ending in L01 with no L81 in between.
  EXPECT_EQ(keyed, (Strings{"L81", "Y B648=13", checksumWith(19), "L01", "Y B648=14", checksumWith(20), "L01",
                            "Y B648=13", checksumWith(19), "L01", "L81"}));
  const Strings tail = HeardSince(Heard().size() - 2);
  EXPECT_EQ(tail, (Strings{"L81", "#"})) << "de-keyed, then the link reset";

  // The block as it was before the first write is kept.
  std::vector<std::filesystem::path> archives;
  for (const auto& e : std::filesystem::directory_iterator(".")) {
    if (e.path().extension() == ".ARC") archives.push_back(e.path());
  }
  // Three keyed passes leave just one archive, since it is taken before the first write only. The
  // assertion also guards the use of archives[0] that follows.
  ASSERT_EQ(archives.size(), 1u);
  const std::string bytes = ScratchDir::ReadFile(archives[0].string());
  BlockArchive archive;
  ArchiveProblem why;
  ASSERT_TRUE(DecodeBlockArchive(std::vector<uint8_t>(bytes.begin(), bytes.end()), archive, why))
      << ArchiveProblemSentence(why);
  EXPECT_EQ(archive.address, kLowPortBlockAddress);
  EXPECT_EQ(archive.serial, "527H041902");
  EXPECT_EQ(archive.model, "VX27");
  // The archive holds the 0x3B summed bytes and the checksum in separate fields, so the copy is
  // compared in two parts.
  EXPECT_EQ(archive.block, std::vector<uint8_t>(before.begin(), before.begin() + 0x3B));
  EXPECT_EQ(archive.checksum, before[0x3B]);
}

}  // namespace

namespace {

TEST_F(LowPortTest, ThreeMinutesWithoutAKeyDekeysWithTheTimeOutPopup) {
  Press("F6");
  // 181 seconds, just past the three-minute limit, with no key pressed in between.
  Pause(181000);
  EXPECT_TRUE(Run(LowPortScreen)) << "the popup waits for its answer";
  EXPECT_NE(GridDump().find("Time Out Timer Expired."), std::string::npos);
  EXPECT_NE(GridDump().find("Radio Dekeyed,"), std::string::npos);
  EXPECT_FALSE(Radio().Keyed());
  EXPECT_FALSE(gKeyboard.TxTimerRunning);
  EXPECT_EQ(gRadioReadout.ScreenKeyed, 0);
  int64_t keyedAt = 0, dekeyedAt = 0;
  for (const RequestRecord& r : Radio().Requests()) {
    // The conditional picks which variable receives the time: 0x01 is the keying request, anything
    // else de-keys. Later requests overwrite earlier ones, so the opening's L81 gives way to the
    // one sent by the time-out.
    if (r.opcode == 'L') (r.data[1] == 0x01 ? keyedAt : dekeyedAt) = r.at;
  }
  // Request times are in nanoseconds.
  const double seconds = static_cast<double>(dekeyedAt - keyedAt) / 1e9;
  EXPECT_GT(seconds, 180.0);
  EXPECT_LT(seconds, 184.0);
  EXPECT_EQ(WorkText(20, 14, 17), "TRANSMITTER OFF  ");
}

// A window made too small hides the transmitter line and takes no F6: the
// transmitter is de-keyed at once, not at the three-minute time-out, and F6
// keys it again once the screen can be seen.
TEST_F(LowPortTest, AWindowMadeTooSmallWhileKeyedDekeysAtOnce) {
  Press("F6");
  World().PushDisplayHidden(true);
  // The pause lets the screen run while it is hidden. Without it the window would be back before
  // the loss could be noticed.
  Pause(kSettleMs);
  World().PushDisplayHidden(false);
  Pause(kSettleMs);
  EXPECT_TRUE(Run(LowPortScreen));
  EXPECT_FALSE(Radio().Keyed());
  EXPECT_FALSE(gKeyboard.TxTimerRunning);
  EXPECT_EQ(gRadioReadout.ScreenKeyed, 0);
  EXPECT_EQ(WorkText(20, 14, 17), "TRANSMITTER OFF  ");
  EXPECT_NE(GridDump().find("The Window Was Too Small To Show It."), std::string::npos) << GridDump();
  int64_t keyedAt = 0, dekeyedAt = 0;
  for (const RequestRecord& r : Radio().Requests()) {
    if (r.opcode == 'L') (r.data[1] == 0x01 ? keyedAt : dekeyedAt) = r.at;
  }
  // Keyed, then the settling pause before the window shrank: de-keyed within
  // a second of it.
  EXPECT_LT(static_cast<double>(dekeyedAt - keyedAt) / 1e9, kSettleMs / 1000.0 + 3.0);

  // The first Run has returned, so this one calls the screen a second time on the same radio, now
  // with the display visible.
  Press("F6");
  EXPECT_TRUE(Run(LowPortScreen));
  EXPECT_TRUE(Radio().Keyed()) << "F6 keys again once the screen is seen";
}

TEST_F(LowPortTest, HelpIsRefusedWhileKeyed) {
  Press("F6 F1");
  // Beeps are counted as a difference around Run, so earlier ones do not matter.
  const int beeps = Beeps();
  EXPECT_TRUE(Run(LowPortScreen));
  EXPECT_EQ(Beeps(), beeps + 1) << "the refusal's beep";
  EXPECT_EQ(GridDump().find(":HELP"), std::string::npos) << "no help was opened";
  EXPECT_EQ(GridDump().find("Help File"), std::string::npos) << "no help was opened";
  EXPECT_TRUE(Radio().Keyed());
}

TEST_F(LowPortTest, HelpOpensWhenNotKeyed) {
  Press("F1");
  EXPECT_TRUE(Run(LowPortScreen));
  EXPECT_NE(GridDump().find(":TX DEV:HELP"), std::string::npos);
}

TEST_F(LowPortTest, StoredValueAboveTheMaximumIsShownAndWrittenAsThirtyOne) {
  StoreValue(40);
  // F6 without an arrow key is enough to replace the stored 40: the value written is the limited
  // one on the screen, not the byte that was read.
  Press("F6");
  EXPECT_TRUE(Run(LowPortScreen));
  EXPECT_EQ(ValueText(), " 31");
  EXPECT_EQ(Radio().Peek(kValueAddress), 31);
  EXPECT_TRUE(BlockConsistent());
}

// The arrows and typed entry have different lower limits. Down reaches 4, but a typed 6 is refused
// with a beep and leaves 18 standing, while a typed 9 is taken. The limit message appears when an
// arrow is pressed at the limit, not on the step that reaches it: Up from 30 shows 31 and no
// message. The bar in the status text parts the two status lines, so a lone bar means both are
// empty.
TEST_F(LowPortTest, ArrowsStopAtFourAndThirtyOneTypingAtTheLowerLimit) {
  struct Case {
    uint8_t stored;
    const char* keys;
    const char* shown;
    const char* status;
    bool beeps;
  };
  // The typed-entry minimum is 7 (the larger of the radio's 5 and 7).
  const Case cases[] = {
      {31, "Up", " 31", "Adjustment At MAXIMUM Value.|", true},
      {30, "Up", " 31", "|", false},
      {5, "Down", "  4", "|", false},
      {4, "Down", "  4", "Adjustment At MINIMUM Value.|", true},
      {2, "Down", "  4", "Adjustment At MINIMUM Value.|", true},
      {18, "text:9 Del Del Enter", "  9", "|", false},
      {18, "text:6 Del Del Enter", " 18", "|", true},
      {18, "text:32 Del Enter", " 18", "|", true},
  };
  for (const Case& c : cases) {
    // Every case starts from fresh program state and a new radio. The new radio must be identified
    // again, and the value is stored only after it is in place, or it would go into the old one.
    ResetProgramState();
    UseRadio(std::make_shared<SimRadio>(RadioModel::Vx27));
    Identify();
    StoreValue(c.stored);
    Press(c.keys);
    const int beeps = Beeps();
    EXPECT_TRUE(Run(LowPortScreen)) << c.keys;
    EXPECT_EQ(ValueText(), c.shown) << c.stored << " " << c.keys;
    EXPECT_EQ(StatusText(), c.status) << c.stored << " " << c.keys;
    EXPECT_EQ(Beeps() > beeps, c.beeps) << c.stored << " " << c.keys;
    // This holds even for the stored 2, which is shown as 4: correcting the display does not touch
    // the radio.
    EXPECT_EQ(Radio().Peek(kValueAddress), c.stored) << "nothing is written unkeyed";
  }
}

TEST_F(LowPortTest, LimitMessageOutlastsTheKeyedWrite) {
  // At 31 the keyed Up cannot raise the value, so its message must still stand when the run ends
  // with the radio keyed.
  StoreValue(31);
  Press("F6 Up");
  EXPECT_TRUE(Run(LowPortScreen));
  EXPECT_TRUE(Radio().Keyed());
  EXPECT_EQ(Radio().Peek(kValueAddress), 31);
  EXPECT_EQ(StatusText(), "Adjustment At MAXIMUM Value.|");
}

TEST_F(LowPortTest, LowerLimitAboveTheMaximumRefusesEveryTypedValue) {
  // A lower limit of 40 lies above the maximum of 31 and leaves no value that can be typed. 20
  // would pass the usual limits of 7 and 31, so its refusal shows that the radio's limit is used.
  // Down then goes from the kept 18 to 17.
  Radio().Poke(kLowPortBlockAddress + 0x13, 40);
  FixChecksums(Radio().Memory());
  Press("text:20 Del Enter Down");
  EXPECT_TRUE(Run(LowPortScreen));
  EXPECT_EQ(ValueText(), " 17") << "20 was refused; the arrow still works";
}

TEST_F(LowPortTest, EscapeEndsTheCallingMenusToo) {
  Press("Esc");
  EXPECT_FALSE(Run(LowPortScreen));
  // F10 leaves KeyNone behind. Esc leaves KeyLeave and the pending flag, which tell the calling
  // menus to end as well.
  EXPECT_EQ(gKeyboard.CurrentKey, KeyLeave);
  EXPECT_TRUE(gMenuState.EscapePending);
}

TEST_F(LowPortTest, UnreadBlockIsNeverWrittenAndTheScreenTellsWhy) {
  // Request 4 is the fourth in the opening's list, after the three that set up the link. A count
  // of 0 makes the fault last for good.
  FailRequest(4, 0, FaultKind::NoReply);  // the block's first chunk and all that follows
  Press("Up F6 Up");
  EXPECT_TRUE(Run(LowPortScreen));
  EXPECT_TRUE(HeardWrites().empty()) << "not even the modulation control or the test channel";
  EXPECT_FALSE(Radio().Keyed());
  EXPECT_EQ(gRadioReadout.ScreenKeyed, 0);
  EXPECT_EQ(StatusText(), "Radio Not Read: Nothing Written.| $2 - No Acknowledge");
  EXPECT_EQ(WorkText(20, 14, 17), std::string(17, ' ')) << "never shown as keyed";
}

TEST_F(LowPortTest, KeyingAfterAFailedOpeningReadsTheBlockFirst) {
  FailRequest(4, kExchangeAttempts, FaultKind::NoReply);  // only the first chunk's attempts
  Press("F6");
  EXPECT_TRUE(Run(LowPortScreen));
  const Strings heard = Heard();
  // heard.size() stands for no write found yet, so only the first write is recorded, while
  // lastRead moves on to the latest read of the block's final chunk.
  size_t lastRead = 0, firstWrite = heard.size();
  for (size_t i = 0; i < heard.size(); ++i) {
    if (heard[i] == "y B65B/13") lastRead = i;
    if (firstWrite == heard.size() && (heard[i][0] == 'Y' || heard[i][0] == 'X')) firstWrite = i;
  }
  EXPECT_LT(lastRead, firstWrite) << "the block was read whole before anything was written";
  EXPECT_TRUE(Radio().Keyed());
  EXPECT_EQ(Radio().Peek(kValueAddress), 18);
  EXPECT_TRUE(BlockConsistent());
  EXPECT_EQ(ValueText(), " 18");
}

TEST_F(LowPortTest, FailedValueWriteIsNotFollowedByItsChecksum) {
  // The first keyed pass: its value write is lost on all five attempts.
  const int identified = Radio().RequestsStarted();
  // A trial run counts the requests the opening takes. The count is then used on a fresh radio to
  // place the fault just behind the opening, so it need not be changed when the opening's list
  // grows.
  EXPECT_TRUE(Run(LowPortScreen));
  const int opening = Radio().RequestsStarted() - identified;
  ResetProgramState();
  UseRadio(std::make_shared<SimRadio>(RadioModel::Vx27));
  Identify();
  // The serial number read again after the screen waited, then the value write.
  FailRequest(opening + 2, kExchangeAttempts, FaultKind::NoReply);
  // The failed pass leaves the transmitter off: F6 tries again.
  Press("Up F6 F6 Up");
  EXPECT_TRUE(Run(LowPortScreen));
  Strings blockWrites;
  for (const std::string& w : HeardWrites()) {
    // Cuts off the data and keeps only the address, but puts the mark of a lost request back on.
    if (w.rfind("Y B6", 0) == 0) blockWrites.push_back(w.substr(0, 6) + (w.ends_with(" lost") ? " lost" : ""));
  }
  const std::string lost = "Y B648 lost";
  // The first F6 loses its value write five times and stops there. The second F6 writes 19 with
  // its checksum, and Up then writes 20 with its own.
  EXPECT_EQ(blockWrites, (Strings{lost, lost, lost, lost, lost, "Y B648", "Y B666", "Y B648", "Y B666"}))
      << "a lost value is not followed by its checksum";
  EXPECT_EQ(Radio().Peek(kValueAddress), 20);
  EXPECT_TRUE(Radio().Keyed());
  EXPECT_TRUE(BlockConsistent());
}

// A block apart from its checksum is written over only when the technician
// answers the question so; the answer comes back to the screen as a value.
struct ApartCase {
  const char* name;
  const char* answer;
  bool written;
};

// GoogleTest finds this by argument lookup and prints the name in place of the struct's raw bytes.
void PrintTo(const ApartCase& c, std::ostream* os) { *os << c.name; }

class LowPortApartTest : public LowPortTest, public ::testing::WithParamInterface<ApartCase> {};

TEST_P(LowPortApartTest, TheAnswerDecidesWhetherTheBlockIsWrittenOver) {
  const ApartCase& c = GetParam();
  PutBlockApart(Radio().Memory(), CodeplugBlock::LowPort);
  // Read after the block was put apart, so the check below compares with the wrong checksum that a
  // refusal must leave in place.
  const uint8_t checksum = Radio().Peek(kChecksumAddress);
  // F6 raises the question, and the next key answers it.
  Press(std::string("F6 ") + c.answer);
  EXPECT_TRUE(Run(LowPortScreen));
  bool wrote = false;
  for (const std::string& r : Heard()) wrote = wrote || r.rfind("Y B6", 0) == 0;
  EXPECT_EQ(wrote, c.written);
  if (!c.written) {
    EXPECT_EQ(gMessageLines.StatusLine1, "Nothing Written To Radio.");
    EXPECT_EQ(Radio().Peek(kChecksumAddress), checksum);
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, LowPortApartTest,
                         ::testing::Values(ApartCase{"Continue", "F2", true}, ApartCase{"Quit", "F10", false}),
                         CaseName());

}  // namespace
