// The five radio screens against a radio that cannot be trusted: replies
// that are short, stale or arrive twice, blocks apart from their checksums,
// pointer words that aim into a block, and band limits that make no sense.
// Whatever the radio does, no byte of it changes but what the technician
// edited and the checksum after it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "alignment/alignment_fixture.h"
#include "alignment/alignment_screens.h"
#include "radioinfo/archive_restore.h"
#include "radioinfo/bandwidth_screen.h"
#include "radioinfo/serial_number_screen.h"
#include "scratch_dir.h"
#include "sim/codeplug_faults.h"
#include "ui/menu_bars.h"

namespace {

using Strings = std::vector<std::string>;

// Working memory the screens set up for their test channels; not the codeplug.
constexpr uint16_t kWorkingMemoryFirst = 0xF000, kWorkingMemoryEnd = 0xF200;

struct ScreenCase {
  const char* name;
  void (*screen)(MenuBarNumber);
  bool blankSerial;
  uint16_t block;        // the block the screen reads on opening
  int blockRead;         // which of the screen's requests reads its first chunk
  const char* keys;      // the technician's edit, and leaving
  Strings edited;        // the bytes that edit changes, checksum included
};

void Bandwidth(MenuBarNumber bar) { BandwidthScreen(bar); }
void SerialNumber(MenuBarNumber bar) { SerialNumberScreen(bar); }

const ScreenCase kScreens[] = {
    {"bandwidth", Bandwidth, false, 0xB667, 4, "Up F8 F10", {"B66C", "B693"}},
    {"serial_number", SerialNumber, true, 0xB600, 4, "text:S9 F8 F10", {"B600", "B601", "B62A"}},
    {"low_port", LowPortScreen, false, 0xB62B, 4, "Up F6 F6 F10", {"B648", "B666"}},
    {"battery_threshold", BatteryThresholdScreen, false, 0xB6A0, 7, "Up F10", {"B6B6", "B6C2"}},
    {"signal_strength", RssiScreen, false, 0xB6A0, 12, "Up F10", {"B6BB", "B6C2"}},
};

std::string Hex4(unsigned v) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", v);
  return text;
}

class UntrustedRadioTest : public AlignmentTest {
 protected:
  void UseScreenRadio(const ScreenCase& c) {
    UseRadio(std::make_shared<SimRadio>(RadioModel::Vx27, c.blankSerial));
  }
  // Identification, answering its popups (if any) with F2.
  // The identification's outcome, its popup answered with F2.
  IdentifyOutcome IdentifyAnsweringPopups() {
    Pause(kSettleMs);
    Keys("F2");
    IdentifyOutcome outcome{};
    EXPECT_FALSE(RunUntilScriptEnds([&outcome] { outcome = IdentifyRadio(); })) << GridDump();
    ForgetRequests();
    LetTheRadioCatchUp();
    return outcome;
  }
  // Addresses outside working memory whose byte differs from before.
  Strings Changed(const MemoryImage& before) const {
    Strings changed;
    for (unsigned a = 0; a < 65536; ++a) {
      if (a >= kWorkingMemoryFirst && a < kWorkingMemoryEnd) continue;
      if (before[a] != radio_memory()[a]) changed.push_back(Hex4(a));
    }
    return changed;
  }
  const MemoryImage& radio_memory() const { return const_cast<UntrustedRadioTest*>(this)->Radio().Memory(); }
  // The memory writes the radio heard outside working memory.
  Strings WritesOutsideWorkingMemory() const {
    Strings outside;
    for (const std::string& w : HeardWrites()) {
      const auto address = static_cast<unsigned>(std::stoul(w.substr(2, 4), nullptr, 16));
      if (address < kWorkingMemoryFirst || address >= kWorkingMemoryEnd) outside.push_back(w);
    }
    return outside;
  }
  // The identification, and the radio's reset after it carried out.
  void IdentifyAndSettle() {
    Identify();
    LetTheRadioCatchUp();
  }
  // The request the radio heard with this number, as Heard describes it.
  std::string HeardNumber(int number) {
    for (const RequestRecord& r : Radio().Requests()) {
      if (r.number == number) return DescribeRequest(r);
    }
    return "";
  }
};

// --- Short, stale and duplicated replies on each screen's opening read ---

struct ReplyFaultCase {
  const char* name;
  FaultKind kind;
  int before;  // requests before the block read the fault hits (the duplicate's is the one before)
};

const ReplyFaultCase kReplyFaults[] = {
    {"short", FaultKind::ShortReply, 0},
    {"stale", FaultKind::StaleReply, 0},
    {"duplicate", FaultKind::DuplicateReply, 1},
};

class ReplyFaultTest : public UntrustedRadioTest,
                       public ::testing::WithParamInterface<std::tuple<ScreenCase, ReplyFaultCase>> {};

TEST_P(ReplyFaultTest, ChangesNoByteButTheEditedOnes) {
  const ScreenCase& screen = std::get<0>(GetParam());
  const ReplyFaultCase& fault = std::get<1>(GetParam());
  UseScreenRadio(screen);
  IdentifyAndSettle();
  const MemoryImage before = Radio().Memory();
  const int first = Radio().RequestsStarted() + 1;
  const int hit = first + screen.blockRead - 1 - fault.before;
  Radio().Faults().Add(Fault{fault.kind, hit, 1, -1});
  Press(screen.keys);
  EXPECT_FALSE(Run(screen.screen)) << GridDump();
  EXPECT_EQ(HeardNumber(first + screen.blockRead - 1).substr(0, 7), "y " + Hex4(screen.block) + "/")
      << "the fault hits the opening read";
  EXPECT_EQ(Changed(before), screen.edited) << GridDump();
}

INSTANTIATE_TEST_SUITE_P(Screens, ReplyFaultTest,
                         ::testing::Combine(::testing::ValuesIn(kScreens), ::testing::ValuesIn(kReplyFaults)),
                         [](const auto& test) {
                           return std::string(std::get<0>(test.param).name) + "_" + std::get<1>(test.param).name;
                         });

// --- A block apart from its checksum ---

struct ApartCase {
  const char* name;
  CodeplugBlock block;
  const char* shownAs;  // in the identification's popup
  ScreenCase screen;    // a screen that writes the block, and its edit (without leaving)
  const char* edit;
};

const ApartCase kApart[] = {
    {"identity", CodeplugBlock::Identity, "Identity", kScreens[1], "F8"},
    {"band_limits", CodeplugBlock::BandLimits, "Band Limits", kScreens[0], "Up F8"},
    {"low_port", CodeplugBlock::LowPort, "Low Port", kScreens[2], "Up F6"},
    {"second_alignment", CodeplugBlock::SecondAlignment, "2nd Alignment", kScreens[3], "Up"},
};

class ApartBlockTest : public UntrustedRadioTest, public ::testing::WithParamInterface<ApartCase> {
 protected:
  void SetUp() override {
    UntrustedRadioTest::SetUp();
    PutBlockApart(Radio().Memory(), GetParam().block);
  }
};

TEST_P(ApartBlockTest, IsFoundAtIdentification) {
  gKeyboard.CurrentKey = KeyNone;
  ASSERT_TRUE(RunUntilScriptEnds([] { IdentifyRadio(); }));
  EXPECT_NE(GridDump().find("Block(s) Not Matching Checksum:"), std::string::npos) << GridDump();
  EXPECT_NE(GridDump().find(GetParam().shownAs), std::string::npos) << GridDump();
  EXPECT_NE(GridDump().find("vxlink restore"), std::string::npos);
}

TEST_P(ApartBlockTest, IsToldWhenTheScreenOpens) {
  EXPECT_TRUE(IdentifiedToGoOn(IdentifyAnsweringPopups())) << "the technician goes on";
  EXPECT_TRUE(World().ScriptEmpty()) << "the popup took the F2";
  Press("");
  ASSERT_TRUE(Run(GetParam().screen.screen));
  EXPECT_EQ(StatusText(), "Block Does Not Match Its Checksum!| Restore It With: vxlink restore");
}

TEST_P(ApartBlockTest, OneWriteIsRefusedUntilConfirmed) {
  IdentifyAnsweringPopups();
  const MemoryImage before = Radio().Memory();
  Press(GetParam().edit);
  ASSERT_TRUE(Run(GetParam().screen.screen));
  EXPECT_NE(GridDump().find("This Radio Block Does Not Match Its"), std::string::npos) << GridDump();
  EXPECT_NE(GridDump().find("F10 Leaves It For vxlink restore."), std::string::npos) << GridDump();
  EXPECT_NE(GridDump().find("ABORT"), std::string::npos) << GridDump();
  EXPECT_EQ(Changed(before), Strings{});
  EXPECT_EQ(WritesOutsideWorkingMemory(), Strings{});
}

TEST_P(ApartBlockTest, F10AtTheConfirmationWritesNothingAndNamesVxlinkRestore) {
  IdentifyAnsweringPopups();
  const MemoryImage before = Radio().Memory();
  Press(std::string(GetParam().edit) + " F10");
  ASSERT_TRUE(Run(GetParam().screen.screen));
  EXPECT_EQ(StatusText(), "Nothing Written To Radio.| Restore It With: vxlink restore") << GridDump();
  EXPECT_EQ(Changed(before), Strings{});
  EXPECT_EQ(WritesOutsideWorkingMemory(), Strings{});
}

TEST_P(ApartBlockTest, IsProgrammedAfterTheSecondConfirmation) {
  IdentifyAnsweringPopups();
  Press(std::string(GetParam().edit) + " F2 F10 F10");
  Run(GetParam().screen.screen);
  uint16_t address = 0;
  int length = 0;
  CodeplugBlockPlace(Radio().Memory(), GetParam().block, address, length);
  EXPECT_TRUE(ChecksumHolds(address, length)) << "programmed with a checksum that matches";
  EXPECT_GT(HeardWrites().size(), 0u);
  // The block as the radio held it is kept, and never taken as a good one to restore.
  int archives = 0;
  for (const auto& e : std::filesystem::directory_iterator(".")) {
    if (e.path().extension() != ".ARC") continue;
    ++archives;
    const std::string bytes = ScratchDir::ReadFile(e.path().filename().string());
    BlockArchive archive;
    ArchiveProblem why;
    EXPECT_FALSE(CheckBlockArchive(std::vector<uint8_t>(bytes.begin(), bytes.end()), archive, why));
    EXPECT_EQ(why.fault, ArchiveFault::ChecksumMismatch);
  }
  EXPECT_EQ(archives, 1);
}

INSTANTIATE_TEST_SUITE_P(Blocks, ApartBlockTest, ::testing::ValuesIn(kApart),
                         [](const auto& test) { return std::string(test.param.name); });

// --- Pointers from the radio that aim into a block or wrap past FFFF ---

struct PointerCase {
  const char* name;
  const char* aim;  // one or more "NAME=HEX", comma separated, aimed in order
  void (*screen)(MenuBarNumber);
  const char* keys;
  const char* told;
};

const PointerCase kPointers[] = {
    {"scratch_into_identity", "scratch=B600", LowPortScreen, "Up F6 F10", "Radio Pointer Aims Into A Block."},
    {"scratch_past_FFFF", "scratch=FFFC", LowPortScreen, "Up F6 F10", "Radio Pointer Runs Past FFFF."},
    {"slot_into_band_limits", "slot=B690", LowPortScreen, "Up F6 F10", "Radio Pointer Aims Into A Block."},
    {"modulation_into_low_port", "modulation=B62B", LowPortScreen, "Up F6 F10", "Radio Pointer Aims Into A Block."},
    {"scratch_into_second_block", "scratch=B6A0", RssiScreen, "Up F10", "Radio Pointer Aims Into A Block."},
    {"second_block_on_identity", "second=B600", BatteryThresholdScreen, "Up F10",
     "Radio Pointer Aims Into A Block."},
    {"second_block_over_band_limits", "second=B660", RssiScreen, "Up F10", "Radio Pointer Aims Into A Block."},
    {"second_block_past_FFFF", "second=FFF0", BatteryThresholdScreen, "Up F10", "Radio Pointer Runs Past FFFF."},
    // A control block near FFFF whose words, read with a 16-bit wrap, would
    // put the scratch channel at 0000.
    {"control_wraps", "control=FFF8,slot=F040,scratch=0000", LowPortScreen, "Up F6 Up F10",
     "Radio Control Block Not Usable:"},
    {"control_word_wraps", "control=FFFF", LowPortScreen, "F6 F10", "Radio Control Block Not Usable:"},
    {"control_in_identity", "control=B600", LowPortScreen, "F6 F10", "Radio Control Block Not Usable:"},
    {"control_wraps_signal", "control=FFF0", RssiScreen, "Up F10", "Radio Pointer Runs Past FFFF."},
    {"slot_wraps", "slot=FFFF", LowPortScreen, "F6 Up F10", "Radio Pointer Runs Past FFFF."},
    {"scratch_wraps", "scratch=FFFA", RssiScreen, "Up F10", "Radio Pointer Runs Past FFFF."},
    {"modulation_wraps", "modulation=FFF8", LowPortScreen, "F6 Up F10", "Radio Pointer Runs Past FFFF."},
    {"modulation_mode_wraps", "modulation=FFF6", LowPortScreen, "F6 Up F10", "Radio Pointer Runs Past FFFF."},
    {"signal_wraps", "signal=FFFE", RssiScreen, "Up F10", "Radio Pointer Runs Past FFFF."},
    {"scratch_over_control_pointer", "scratch=FF92", LowPortScreen, "F6 F10", "Radio Pointer Aims Into A Block."},
    {"slot_on_control_block_words", "slot=F01B", LowPortScreen, "F6 F10", "Radio Pointer Aims Into A Block."},
};

void AimPointers(MemoryImage& memory, const std::string& aims) {
  size_t from = 0;
  while (from <= aims.size()) {
    const size_t comma = std::min(aims.find(',', from), aims.size());
    std::string error;
    const auto aim = ParsePointerAim(aims.substr(from, comma - from), error);
    ASSERT_TRUE(aim.has_value()) << error;
    AimPointer(memory, *aim);
    from = comma + 1;
  }
}

class PointerIntoBlockTest : public UntrustedRadioTest, public ::testing::WithParamInterface<PointerCase> {};

TEST_P(PointerIntoBlockTest, RefusesTheWriteAndLeavesTheRadioUntouched) {
  AimPointers(Radio().Memory(), GetParam().aim);
  IdentifyAndSettle();
  const MemoryImage before = Radio().Memory();
  Press(GetParam().keys);
  EXPECT_FALSE(Run(GetParam().screen)) << GridDump();
  EXPECT_EQ(Changed(before), Strings{});
  EXPECT_EQ(WritesOutsideWorkingMemory(), Strings{});
}

TEST_P(PointerIntoBlockTest, TellsWhy) {
  AimPointers(Radio().Memory(), GetParam().aim);
  Identify();
  Press("");
  ASSERT_TRUE(Run(GetParam().screen));
  EXPECT_NE(StatusText().find(GetParam().told), std::string::npos) << StatusText();
}

INSTANTIATE_TEST_SUITE_P(Pointers, PointerIntoBlockTest, ::testing::ValuesIn(kPointers),
                         [](const auto& test) { return std::string(test.param.name); });

// --- Band limits that make no sense ---

struct LimitCase {
  const char* name;
  const char* keys;  // from the transmit lower field, before F8
  const char* why;   // the field and what it may hold
};

// The simulated VX27 is a 403 to 470 MHz model.
const LimitCase kLimits[] = {
    {"tx_lower_above_upper", "text:460 Tab text:450 Tab", " Tx Lower Above Tx Upper."},
    {"rx_lower_above_upper", "Tab Tab text:460 Tab text:450 Tab", " Rx Lower Above Rx Upper."},
    {"tx_upper_above_the_model", "Tab text:470.005 Tab", " Tx Upper: 403.0000 To 470.0000 MHz."},
    {"rx_upper_above_the_model", "Tab Tab Tab text:480 Tab", " Rx Upper: 403.0000 To 470.0000 MHz."},
};

class BandLimitSenseTest : public UntrustedRadioTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(BandLimitSenseTest, GivesStatus16AndWritesNothing) {
  Identify();
  const MemoryImage before = Radio().Memory();
  Press(std::string(GetParam().keys) + " F8");
  ASSERT_TRUE(Run(Bandwidth));
  EXPECT_EQ(StatusText(), std::string("Value Out Of Range.|") + GetParam().why);
  EXPECT_EQ(HeardWrites(), Strings{});
  EXPECT_EQ(Changed(before), Strings{});
}

INSTANTIATE_TEST_SUITE_P(Limits, BandLimitSenseTest, ::testing::ValuesIn(kLimits),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(UntrustedRadioTest, BandLimitsAtTheModelsEdgesAreProgrammed) {
  Identify();
  Press("text:403 Tab text:470 Tab F8");
  ASSERT_TRUE(Run(Bandwidth));
  EXPECT_EQ(StatusText().rfind("Radio Programmed And Verified.|", 0), 0u) << StatusText();
}

}  // namespace
