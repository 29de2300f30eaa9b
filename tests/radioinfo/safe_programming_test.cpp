// Programming the radio information blocks when the bus fails: on the opening
// read, in a chunk of the block, on the checksum byte and on the read-back.
// Whatever fails, the radio never holds a checksum of ours over a block that
// does not match it, the failure is told, and a success is a verified one.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "case_names.h"
#include "faulty_file_system.h"
#include "radio_info_fixture.h"
#include "radioinfo/bandwidth_screen.h"
#include "radioinfo/serial_number_screen.h"
#include "radiolink/scripted_radio.h"
#include "scratch_dir.h"
#include "ui/menu_bar_numbers.h"

namespace {

constexpr uint8_t kWrite = 'Y';
constexpr int kSettle = 30000;  // as RadioInfoTest waits for the radio work

// The two screens, each with its block and a key script that changes it.
struct ScreenCase {
  const char* name;
  std::function<void()> screen;
  uint16_t block;
  int length;
  const char* edit;  // typed before F8
  bool blankSerial;
};

const ScreenCase kScreens[] = {
    {"bandwidth", [] { BandwidthScreen(kViewMenuBar); }, 0xB667, 44, "text:404 Tab", false},
    {"serial number", [] { SerialNumberScreen(kViewMenuBar); }, 0xB600, 42, "text:s9", true},
};

void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

// Where the fault hits, counted from the first request F8 makes.
struct FaultCase {
  const char* kind;
  const char* where;
  int bandwidthRequest, serialRequest;  // -1: the case does not apply to that screen
  const char* popupLine;
};

// Bandwidth F8: selector, serial number, the serial number checked again
// before the first write, checksum as read, three chunks, checksum, three
// chunks read back. Serial number F8: the serial number checked, checksum as
// read, three chunks, checksum, three chunks read back.
const FaultCase kFaultPlaces[] = {
    {"noreply", "first chunk", 4, 2, "Radio Not Programmed"},
    {"noreply", "second chunk", 5, 3, "Radio Not Programmed"},
    {"nak", "second chunk", 5, 3, "Radio Not Programmed"},
    {"corrupt", "third chunk", 6, 4, "Radio Not Programmed"},
    {"noreply", "checksum", 7, 5, "Radio Not Programmed"},
    {"nak", "checksum", 7, 5, "Radio Not Programmed"},
    {"noreply", "read-back", 8, 6, "Programming Not Verified"},
    {"noreply", "checksum as read", 3, 1, "Radio Not Programmed"},
    {"noreply", "pair selector", 0, -1, "Radio Not Programmed"},
};

// Every screen with every fault place it has.
std::vector<std::tuple<ScreenCase, FaultCase>> ApplicableCases() {
  std::vector<std::tuple<ScreenCase, FaultCase>> cases;
  for (const ScreenCase& screen : kScreens) {
    for (const FaultCase& fault : kFaultPlaces) {
      if ((screen.blankSerial ? fault.serialRequest : fault.bandwidthRequest) >= 0) cases.emplace_back(screen, fault);
    }
  }
  return cases;
}

class SafeProgrammingTest : public RadioInfoTest,
                            public ::testing::WithParamInterface<std::tuple<ScreenCase, FaultCase>> {
 protected:
  const ScreenCase& Screen() const { return std::get<0>(GetParam()); }
  const FaultCase& Fault() const { return std::get<1>(GetParam()); }
  int FaultRequest() const { return Screen().blankSerial ? Fault().serialRequest : Fault().bandwidthRequest; }

  // Opens the screen once without keys to learn how many requests opening
  // takes; the next run opens the same way.
  int OpeningRequests() {
    const int before = Radio().RequestsStarted();
    Script("");
    RunScreen(Screen().screen);
    return Radio().RequestsStarted() - before;
  }
  bool Run(const std::string& keys) {
    Script(keys);
    return RunScreen(Screen().screen);
  }
  uint16_t ChecksumAddress() const { return static_cast<uint16_t>(Screen().block + Screen().length); }
};

TEST_P(SafeProgrammingTest, AFailureIsToldAndLeavesNoChecksumOfOursOverAMismatch) {
  UseRadio(RadioModel::Vx27, Screen().blankSerial);
  const uint8_t oldChecksum = Radio().Peek(ChecksumAddress());
  const int opening = OpeningRequests();
  // Every attempt of that exchange and of everything after it fails.
  Arm(Fault().kind, opening + FaultRequest(), 0);
  ASSERT_TRUE(Run(std::string(Screen().edit) + " F8"));
  EXPECT_NE(GridDump().find(Fault().popupLine), std::string::npos) << GridDump();
  const bool ours = Radio().Peek(ChecksumAddress()) != oldChecksum;
  if (ours) {
    EXPECT_TRUE(BlockIntact(Screen().block, static_cast<size_t>(Screen().length)));
  }
  EXPECT_EQ(GridDump().find("Radio Programmed And Verified."), std::string::npos);
}

TEST_P(SafeProgrammingTest, TheScreenStaysOpenAndF8AgainProgramsAndVerifies) {
  UseRadio(RadioModel::Vx27, Screen().blankSerial);
  const int opening = OpeningRequests();
  Arm("noreply", opening + FaultRequest(), 5);  // the five attempts of one exchange
  ASSERT_TRUE(Run(std::string(Screen().edit) + " F8 wait F2 wait F8 wait"));
  EXPECT_EQ(ScreenText(4, 42, 30), "Radio Programmed And Verified.");
  EXPECT_TRUE(BlockIntact(Screen().block, static_cast<size_t>(Screen().length)));
  if (Screen().blankSerial) {
    EXPECT_EQ(MemoryText(Screen().block, 10), "S9        ");
  } else {
    EXPECT_EQ(Radio().PeekWord(0xB66B), 200);
  }
  EXPECT_EQ(ArchiveFiles().size(), 1u);
}

// Leaving after a programming that failed puts back the block the radio had
// with its checksum, so the radio is never left with part of a block.
TEST_P(SafeProgrammingTest, LeavingAfterAFailureLeavesTheRadioAsItWas) {
  if (Screen().blankSerial) GTEST_SKIP() << "a blank serial number keeps the screen open";
  // Five refused requests are one exchange only when each attempt is one.
  if (std::string(Fault().kind) != "noreply") GTEST_SKIP() << "the fault outlasts the one exchange";
  UseRadio(RadioModel::Vx27, Screen().blankSerial);
  const std::vector<uint8_t> before(Radio().Memory().begin() + Screen().block,
                                    Radio().Memory().begin() + Screen().block + Screen().length + 1);
  const int opening = OpeningRequests();
  Arm(Fault().kind, opening + FaultRequest(), 5);  // the five attempts of one exchange
  ASSERT_FALSE(Run(std::string(Screen().edit) + " F8 wait F2 wait F10 wait F2 wait"));
  const std::vector<uint8_t> after(Radio().Memory().begin() + Screen().block,
                                   Radio().Memory().begin() + Screen().block + Screen().length + 1);
  EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(Cases, SafeProgrammingTest,
                         ::testing::ValuesIn(ApplicableCases()),
                         [](const auto& test) {
                           std::string name = std::string(std::get<0>(test.param).name) + "_" +
                                              std::get<1>(test.param).kind + "_" + std::get<1>(test.param).where;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

struct OpeningCase {
  int faultTimes;     // attempts of the opening read's first chunk that fail; 0: every request from then on
  bool editAfterF8;   // the edit comes after the first F8 (else before it)
  int presses;        // of F8 after the edit
  const char* status;
  bool programmed;
};

const OpeningCase kOpeningCases[] = {
    {5, false, 1, "Radio Read Again. Check The Values,", false},
    {0, false, 1, "Radio Not Read: Programming Refused.", false},
    {5, true, 1, "Radio Programmed And Verified.", true},
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.kind << " " << c.where; }

void PrintTo(const OpeningCase& c, std::ostream* os) {
  if (c.faultTimes == 0) {
    *os << "radio silent";
  } else {
    *os << "first chunk fails " << c.faultTimes << " times";
  }
  *os << (c.editAfterF8 ? " edit after F8" : " edit before F8");
}

class OpeningReadTest : public RadioInfoTest, public ::testing::WithParamInterface<std::tuple<ScreenCase, OpeningCase>> {};

TEST_P(OpeningReadTest, AFailedOpeningReadRefusesF8UntilAReadGoesThrough) {
  const ScreenCase& screen = std::get<0>(GetParam());
  const OpeningCase& c = std::get<1>(GetParam());
  UseRadio(RadioModel::Vx27, screen.blankSerial);
  const std::vector<uint8_t> before = Memory(screen.block, static_cast<size_t>(screen.length) + 1);
  // The opening sequence sends three commands before the block read.
  Arm("noreply", 3, c.faultTimes);
  std::string keys = c.editAfterF8 ? "F8 wait " + std::string(screen.edit) : std::string(screen.edit);
  for (int i = 0; i < c.presses; ++i) keys += " F8 wait";
  const int beeps = Beeps();
  Script(keys);
  ASSERT_TRUE(RunScreen(screen.screen));
  EXPECT_GT(Beeps(), beeps);
  EXPECT_EQ(ScreenText(4, 42, static_cast<int>(std::string(c.status).size())), c.status);
  EXPECT_EQ(CountRequests(kWrite, screen.block), c.programmed ? 1 : 0);
  if (!c.programmed) {
    EXPECT_EQ(Memory(screen.block, static_cast<size_t>(screen.length) + 1), before);
  } else if (screen.blankSerial) {
    EXPECT_EQ(MemoryText(screen.block, 10), "S9        ");
  } else {
    EXPECT_EQ(Radio().PeekWord(0xB66B), 200);
  }
}

class OpeningToldTest : public RadioInfoTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(OpeningToldTest, TheFailedOpeningReadIsTold) {
  const ScreenCase& screen = GetParam();
  UseRadio(RadioModel::Vx27, screen.blankSerial);
  Arm("noreply", 3, 5);
  Script("");
  ASSERT_TRUE(RunScreen(screen.screen));
  EXPECT_EQ(ScreenText(4, 42, 17), "Serial Bus Error:");
  EXPECT_EQ(ScreenText(5, 42, 20), " $2 - No Acknowledge");
}

INSTANTIATE_TEST_SUITE_P(Cases, OpeningReadTest,
                         ::testing::Combine(::testing::ValuesIn(kScreens), ::testing::ValuesIn(kOpeningCases)),
                         CaseName());
INSTANTIATE_TEST_SUITE_P(Screens, OpeningToldTest, ::testing::ValuesIn(kScreens), CaseName());

TEST_F(RadioInfoTest, ASuccessIsReadBackAfterTheChecksum) {
  Script("text:404 Tab F8 wait");
  ASSERT_TRUE(RunScreen([] { BandwidthScreen(kViewMenuBar); }));
  const auto& heard = Radio().Requests();
  auto checksum = std::find_if(heard.begin(), heard.end(),
                               [](const RequestRecord& r) { return r.opcode == kWrite && r.address == 0xB693; });
  ASSERT_NE(checksum, heard.end());
  ASSERT_EQ(heard.end() - checksum, 4);
  const struct { uint16_t address; uint8_t count; } readBack[] = {{0xB667, 17}, {0xB677, 17}, {0xB687, 14}};
  for (int i = 0; i < 3; ++i) {
    const RequestRecord& r = *(checksum + 1 + i);
    EXPECT_EQ(r.opcode, 'y');
    EXPECT_EQ(r.address, readBack[i].address);
    EXPECT_EQ(r.count, readBack[i].count);
  }
  EXPECT_EQ(ScreenText(4, 42, 30), "Radio Programmed And Verified.");
}

TEST_F(RadioInfoTest, NoArchiveNoProgramming) {
  auto files = std::make_unique<FaultyFileSystem>();
  files->FailOn(FaultyFileSystem::Op::Create, DosError::kAccessDenied);
  World().SetFiles(std::move(files));
  const int beeps = Beeps();
  Script("text:404 Tab F8 wait");
  ASSERT_TRUE(RunScreen([] { BandwidthScreen(kViewMenuBar); }));
  EXPECT_EQ(ScreenText(4, 42, 20), "Archive NOT Updated.");
  EXPECT_EQ(ScreenText(5, 42, 36), " The Current Folder Is Not Writable.");
  EXPECT_GT(Beeps(), beeps);
  EXPECT_EQ(CountRequests(kWrite, 0xB667), 0);
  EXPECT_EQ(Radio().PeekWord(0xB66B), 0);
}

// A radio that acknowledges a write but keeps something else.
TEST_F(HeadlessTest, ARadioThatDoesNotKeepWhatItAcknowledgedIsAFailedProgramming) {
  ScratchDir scratch;
  auto line = std::make_unique<ScriptedLine>();
  ScriptedRadio radio(*line);
  // A band-limit block that matches its checksum, as a good radio's does.
  uint8_t sum = 0;
  for (int i = 0; i < 44; ++i) sum = static_cast<uint8_t>(sum + radio.memory[0xB667 + i]);
  radio.memory[0xB693] = static_cast<uint8_t>(-sum);
  World().SetSerial(std::move(line));
  SetBusSpeed(1200, kLineControl7E1);
  radio.spoil = [&radio](size_t, const Request& r, Response&) {
    if ((r.opcode & 0xFF) == kWriteOpcode && r.address == 0xB677) radio.memory[0xB680] ^= 0x01;
  };
  Pause(kSettle);
  Keys("F8");
  Pause(kSettle);
  ASSERT_TRUE(RunUntilScriptEnds([] { BandwidthScreen(kViewMenuBar); }));
  EXPECT_NE(GridDump().find("Radio Memory Does Not Match"), std::string::npos) << GridDump();
  EXPECT_NE(GridDump().find("Radio Not Programmed"), std::string::npos);
}

}  // namespace
