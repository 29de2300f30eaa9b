/*
 * Runs radio identification against a simulated radio and checks what it leaves behind: the
 * outcome, the texts and pointers in gModel and gRadioReadout, the popup and the requests heard. A
 * test first prepares the radio's memory, its faults or the model file, then scripts the keys,
 * then identifies. RunUntilScriptEnds returns true when the code still waits for a key after the
 * script has run out, and false when it finished. Results live in globals, so a repeated run
 * starts from whatever the one before left, unless the test resets it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/program.h"
#include "platform/posix/termios_serial_ports.h"
#include "files/model_info.h"
#include "help/printing.h"
#include "radio_scenario.h"
#include "scratch_dir.h"
#include "radiolink/identification.h"
#include "radiolink/radio_readout.h"
#include "screen/keyboard.h"
#include "screen/text_screen.h"
#include "sim/codeplug.h"
#include "ui/status_prompt.h"

namespace {

using Strings = std::vector<std::string>;

// Cuts the end only: the second status line is expected with its leading blank, as in " It Is
// Empty.".
std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

class IdentifyTest : public RadioScenarioTest {
 public:
  // Makes request n from now fail, and every one after it.
  void FailRequest(int n) {
    Fault f;
    f.kind = FaultKind::Nak;
    // Counted from the requests already started, so 1 means the next one even after an earlier
    // identification.
    f.request = Radio().RequestsStarted() + n;
    f.times = 0;
    Radio().Faults().Add(f);
  }
  void ForgetTheRadiosModels() { WriteModelFileWithoutTheRadios(); }

 protected:
  void SetUp() override {
    RadioScenarioTest::SetUp();
    SelectRegion(WholeScreenRegion);
    SetColorsNormal();
    ClearRegion();
    SelectRegion(WorkRegion);
  }
  IdentifyOutcome Identify() {
    // A known key goes in before each run, so that a test can tell afterwards whether
    // identification changed it.
    gKeyboard.CurrentKey = KeyF4;
    return IdentifyRadio();
  }
};

TEST_F(IdentifyTest, KnownRadioIsIdentifiedAndLeftReset) {
  gProgram.CodeplugState = 3;
  EXPECT_EQ(Identify(), IdentifyOutcome::Identified);
  EXPECT_EQ(gKeyboard.CurrentKey, KeyF4) << "the caller's key is left alone";
  EXPECT_EQ(gProgram.CodeplugState, 1);
  EXPECT_EQ(gModel.ModelNumberText, "VX27U1        ");
  EXPECT_EQ(gRadioReadout.RadioSerialText, "527H041902");
  EXPECT_EQ(gRadioReadout.RadioSoftwareText, "3.1");
  EXPECT_EQ(gRadioReadout.RadioModelCode, (std::array<uint8_t, 2>{0x02, 0x05}));
  EXPECT_TRUE(gRadioReadout.PointersValid);
  EXPECT_EQ(gRadioReadout.Pointers.ScratchChannel, kScratchChannel);
  EXPECT_DOUBLE_EQ(gModel.ModelInfo.TestFrequencies1[0], 435.2) << "the radio's byte 14 picks set 1";
  EXPECT_NE(GridDump().find("Model: VX27U1"), std::string::npos);
  // The last command may still be on its way when identification returns, so the radio gets time
  // to act on it before its state is read.
  LetTheRadioCatchUp();
  EXPECT_FALSE(Radio().Stopped());
  EXPECT_EQ(Radio().BitRate(), 1200u);
  // The number after the slash is a status byte plus the data, so /17 carries 16 bytes and the
  // next address is 16 higher. The identity block, 16 + 16 + 10 bytes from B600, ends at B629,
  // which puts its checksum at B62A. The order matters beyond this test, because FailRequest picks
  // a request by its position.
  EXPECT_EQ(Heard(), (Strings{"!", "y B600/17", "y B610/17", "y B620/11", "!", "y B600/11", "y B60E/2",
                              "y B60D/2", "y FF95/2", "y FF96/2", "y F000/2", "y F001/2", "y F01B/2", "y F01C/2",
                              "y B68B/2", "y B68C/2",
                              // Every known block with its checksum, at 9600 bits per second:
                              // of the identity block only its checksum byte, and the second
                              // block's place from the bytes already read.
                              ".30", "y B62A/2", "y B62B/17", "y B63B/17", "y B64B/17", "y B65B/13", "y B667/17",
                              "y B677/17", "y B687/14", "y B6A0/17", "y B6B0/17", "y B6C0/4", "#"}));
}

// The second block's length comes from the version byte read at 1200 (the
// identity block), not asked again at 9600; the blocks' check reads it
// whole with its checksum.
TEST_F(IdentifyTest, SecondBlockIsCheckedAtTheLengthTheVersionByteGives) {
  struct Case {
    uint8_t version;
    int length;
    // Follows from the length plus one checksum byte: 34 + 1 is 16 + 16 + 3, so the third chunk is
    // /4; 29 + 1 is 16 + 14, so the second is already the last, /15.
    const char* lastChunk;
  };
  for (const Case c : {Case{0x31, 34, "y B6C0/4"}, Case{0x10, 29, "y B6B0/15"}}) {
    Radio().Poke(kIdentityAddress + 13, c.version);
    // The version byte is covered by a block checksum, which has to match again or the blocks'
    // check would see a damaged block.
    FixChecksums(Radio().Memory());
    ForgetRequests();
    Identify();
    EXPECT_EQ(gKeyboard.CurrentKey, KeyF4) << c.length;
    EXPECT_EQ(gRadioReadout.SecondBlockLength, c.length);
    const Strings heard = Heard();
    ASSERT_GE(heard.size(), 2u);
    // The last entry heard is "#", so the final chunk is the one before it.
    EXPECT_EQ(heard[heard.size() - 2], c.lastChunk) << c.length;
  }
}

TEST_F(IdentifyTest, OlderSoftwareIsLookedUpByTwoBytes) {
  Radio().Poke(kIdentityAddress + 13, 0x21);
  Radio().Poke(kIdentityAddress + 14, 0x77);  // would match nothing in the extended lookup
  FixChecksums(Radio().Memory());
  Identify();
  EXPECT_EQ(gKeyboard.CurrentKey, KeyF4);
  EXPECT_EQ(gModel.ModelNumberText, "VX27U1        ");
  EXPECT_EQ(gRadioReadout.RadioSoftwareText, "2.1");
}

TEST_F(IdentifyTest, ThePrintHeaderCarriesTheIdentifiedRadioOnly) {
  auto header = [this] {
    // Marks where the paper ends now, so that the second call does not return the first header
    // with its serial number again.
    const size_t before = World().Paper().printed.size();
    PrintPageHeader("", "", true);
    return World().Paper().printed.substr(before);
  };
  Identify();
  std::string printed = header();
  EXPECT_NE(printed.find("Serial:   527H041902"), std::string::npos) << printed;
  EXPECT_NE(printed.find("Software: 3.1"), std::string::npos) << printed;

  // The readout still holds the texts of the first run; the failed one has to blank them before
  // the next header is printed.
  FailRequest(1);
  Pause(60000);
  Keys("F2");  // answers the popup
  EXPECT_FALSE(RunUntilScriptEnds([&] { Identify(); }));
  printed = header();
  EXPECT_EQ(printed.find("527H041902"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("3.1"), std::string::npos) << printed;
}

// One way an identification can end. An empty popupLine is no sign of success: VersionUnread also
// ends without a box.
struct Outcome {
  const char* name;
  std::function<void(IdentifyTest&, SimRadio&)> prepare;
  bool blankSerial;
  const char* popupLine;  // the popup's first line; "" for none
  IdentifyOutcome outcome;
};

void PrintTo(const Outcome& c, std::ostream* os) { *os << c.name; }

class IdentifyOutcomeTest : public IdentifyTest, public ::testing::WithParamInterface<Outcome> {
 protected:
  void FreshRadio() {
    // prepare has to come after UseRadio, because pokes go into the memory of the radio in place
    // and FailRequest counts from that radio's requests.
    UseRadio(std::make_shared<SimRadio>(RadioModel::Vx27, GetParam().blankSerial));
    GetParam().prepare(*this, Radio());
  }
};

TEST_P(IdentifyOutcomeTest, EveryProblemIsOnePopupAndStopsTheCaller) {
  const Outcome& o = GetParam();
  // First with no key to answer, to see the popup while it waits.
  FreshRadio();
  // With an empty script the run ends at the first wait for a key, so true means that a popup is
  // up and its text can be read from the screen.
  const bool waited = RunUntilScriptEnds([&] { Identify(); });
  EXPECT_EQ(waited, *o.popupLine != '\0');
  if (waited) {
    EXPECT_NE(GridDump().find(o.popupLine), std::string::npos) << GridDump();
  }

  // The second run starts as if another radio had been identified before:
  // its pointers must not outlive it.
  ResetModelState();
  gModel.ModelInfo.Name = "VX27";
  // Put in after the reset, so that only the identification itself can clear these leftovers.
  gRadioReadout.PointersValid = true;
  SetRadioIdentityTexts("OLDRADIO01", 0x22);
  FreshRadio();
  Pause(60000);  // longer than any identification takes, so that the key is not type-ahead
  Keys("F2");
  IdentifyOutcome outcome = IdentifyOutcome::Identified;
  EXPECT_FALSE(RunUntilScriptEnds([&] { outcome = Identify(); }));
  EXPECT_EQ(outcome, o.outcome);
  const bool stops = !IdentifiedToGoOn(o.outcome);
  // Without a popup the F2 stays in the script. A second popup would find no key left, and the run
  // above would have returned true.
  EXPECT_EQ(World().ScriptEmpty(), waited) << "the popup takes the one key";
  EXPECT_EQ(gRadioReadout.PointersValid, !stops) << "nothing may be written through a refused radio's pointers";
  // The identity texts are this radio's, or blank: never the one before's.
  if (stops) {
    EXPECT_TRUE(gRadioReadout.RadioSerialText.IsBlank());
    EXPECT_TRUE(gRadioReadout.RadioSoftwareText.IsBlank());
  } else {
    EXPECT_EQ(gRadioReadout.RadioSerialText, o.blankSerial ? "          " : "527H041902");
    EXPECT_EQ(gRadioReadout.RadioSoftwareText, "3.1");
  }
}

void Nothing(IdentifyTest&, SimRadio&) {}

// The FailRequest numbers are positions in the list of KnownRadioIsIdentifiedAndLeftReset: 1 is
// the first "!", 8 is "y B60D/2", the read of the version byte, and 10 is "y FF96/2". A request
// added or dropped ahead of them moves these rows to another step.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, IdentifyOutcomeTest,
    ::testing::Values(
        Outcome{"Identified", Nothing, false, "", IdentifyOutcome::Identified},
        Outcome{"NoRadio", [](IdentifyTest& test, SimRadio&) { test.FailRequest(1); }, false,
                "Radio MUST Be Connected", IdentifyOutcome::NotConnected},
        Outcome{"BlankSerialAccepted", Nothing, true, "", IdentifyOutcome::IdentifiedSerialBlank},
        Outcome{"ErasedModel", [](IdentifyTest&, SimRadio& r) { r.Poke(kIdentityAddress + 11, 0xFF); }, false,
                "An Error Has Been Detected in Radio", IdentifyOutcome::ModelErased},
        Outcome{"ErasedModelBlankSerial", [](IdentifyTest&, SimRadio& r) { r.Poke(kIdentityAddress + 11, 0xFF); },
                true, "", IdentifyOutcome::ModelErasedSerialBlank},
        Outcome{"UnknownModel", [](IdentifyTest& test, SimRadio&) { test.ForgetTheRadiosModels(); }, false,
                "Model NOT Supported.", IdentifyOutcome::ModelNotSupported},
        Outcome{"UnsupportedVersion", [](IdentifyTest&, SimRadio& r) { r.Poke(kIdentityAddress + 13, 0x41); },
                false, "The Version Of Software In Your Radio", IdentifyOutcome::VersionNotSupported},
        Outcome{"VersionUnread", [](IdentifyTest& test, SimRadio&) { test.FailRequest(8); }, false, "",
                IdentifyOutcome::VersionUnread},
        Outcome{"PointersUnread", [](IdentifyTest& test, SimRadio&) { test.FailRequest(10); }, false,
                "Radio MUST Be Connected", IdentifyOutcome::PointersUnread}),
    [](const ::testing::TestParamInfo<Outcome>& p) { return std::string(p.param.name); });

// "Model NOT Supported." blames the radio; the status line after it says when
// the file is to blame, or which program serves the radio.
TEST_F(IdentifyTest, ModelNotSupportedTellsWhy) {
  // Kept in memory because the cases overwrite the file. It is written back before each case and
  // also serves as the other program's list.
  const std::string models = ScratchDir::ReadFile("VX27.MDF");
  const struct {
    const char* what;
    std::function<void(IdentifyTest&)> prepare;
    const char* line1;
    const char* line2;
  } cases[] = {
      {"empty file", [](IdentifyTest&) { ScratchDir::WriteFile("VX27.MDF", ""); }, "VX27.MDF Cannot Be Used:",
       " It Is Empty."},
      {"short file", [](IdentifyTest&) { ScratchDir::WriteFile("VX27.MDF", "VX27 list"); },
       "VX27.MDF Cannot Be Used:", " It Is Too Short Or Cannot Be Read."},
      {"text file", [](IdentifyTest&) { ScratchDir::WriteFile("VX27.MDF", std::string(300, 'x')); },
       "VX27.MDF Cannot Be Used:", " It Is Not A Model Definition File."},
      {"the other program's radio",
       [&models](IdentifyTest& t) {
         ScratchDir::WriteFile("VX29.MDF", models);
         t.ForgetTheRadiosModels();
       },
       "This Radio Model Is Served By", " The vx29 Program."},
      {"a radio no program knows", [](IdentifyTest& t) { t.ForgetTheRadiosModels(); }, "Model Code 02 05 Variant 01:",
       " Not In VX27.MDF."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The fourth case leaves this file behind. If it stayed, the last case would find the radio in
    // it and name the other program instead of the model code.
    std::remove("VX29.MDF");
    ScratchDir::WriteFile("VX27.MDF", models);
    ResetModelState();
    gModel.ModelInfo.Name = "VX27";
    UseRadio(std::make_shared<SimRadio>(RadioModel::Vx27));
    c.prepare(*this);
    Pause(60000);  // the popup's key, not type-ahead
    Keys("F2");
    IdentifyOutcome outcome = IdentifyOutcome::Identified;
    EXPECT_FALSE(RunUntilScriptEnds([&] { outcome = Identify(); }));
    EXPECT_EQ(outcome, IdentifyOutcome::ModelNotSupported);
    EXPECT_EQ(Trimmed(ScreenText(4, 42, 38)), c.line1);
    EXPECT_EQ(Trimmed(ScreenText(5, 42, 38)), c.line2);
  }
}

// A device that is not there is told at once, by its distinctive end, with
// no exchange tried and no bus recovery.
TEST_F(IdentifyTest, AMissingDeviceIsToldBeforeAnyExchange) {
  // Puts the real serial layer in place, with a path that must not exist on the machine running
  // the test.
  World().SetSerial(
      std::make_unique<TermiosSerialPorts>("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A6008isP-if00-port0", ""));
  Keys("F2");
  IdentifyOutcome outcome = IdentifyOutcome::Identified;
  EXPECT_FALSE(RunUntilScriptEnds([&] { outcome = Identify(); }));
  EXPECT_EQ(outcome, IdentifyOutcome::NotConnected);
  // The path is shortened from the front, so that the end, which tells one adapter from another,
  // stays visible. The line comes to 37 characters, within the 38 read here.
  EXPECT_EQ(Trimmed(ScreenText(4, 42, 38)), "COM1 ..._USB_UART_A6008isP-if00-port0");
  EXPECT_EQ(Trimmed(ScreenText(5, 42, 38)), "does not exist. Adapter plugged in?");
  EXPECT_NE(gMessageLines.PromptLine1, "Attempting Serial Bus Recovery.");
  EXPECT_EQ(Radio().RequestsStarted(), 0u);
}

TEST_F(IdentifyTest, ErasedModelReadsAsBlanksAndKeepsTheModelCode) {
  // Offset 11 holds the first byte of the model code, 0x02 on an untouched radio. With 0xFF there
  // the text becomes ten blanks, while the raw byte is kept, so the reason for the blanks can
  // still be seen.
  Radio().Poke(kIdentityAddress + 11, 0xFF);
  Text<17> model;
  ReadModelText(model);
  EXPECT_EQ(model, "          ");
  EXPECT_EQ(gRadioReadout.RadioModelCode[0], 0xFF);
}

TEST_F(IdentifyTest, VersionCheckTable) {
  struct Case {
    uint8_t version;
    bool unsupported;
  };
  // The high nibble decides in these rows: 1, 2 and 3 are supported, 0, 4 and F are not. 0x1F
  // shows that a large low nibble changes nothing.
  for (const Case c : {Case{0x10, false}, Case{0x1F, false}, Case{0x21, false}, Case{0x31, false},
                       Case{0x00, true}, Case{0x41, true}, Case{0xF3, true}}) {
    Radio().Poke(kIdentityAddress + 13, c.version);
    EXPECT_EQ(IsUnsupportedVersion(), c.unsupported) << int(c.version);
  }
}


// Giving up at the disk prompt is the technician's answer: the identification
// stops there, with no box of its own after it.
TEST_F(IdentifyTest, GivingUpAtTheDiskPromptStopsWithoutABox) {
  // With the file gone and the model state reset, there is nothing to look the radio up in, which
  // brings up the disk prompt.
  std::remove("VX27.MDF");
  ResetModelState();
  gModel.ModelInfo.Name = "VX27";
  Pause(60000);  // the prompt's key, not type-ahead
  // The only key in the script, so a box after the prompt would wait for another one and make the
  // run return true.
  Keys("F10");
  IdentifyOutcome outcome = IdentifyOutcome::Identified;
  EXPECT_FALSE(RunUntilScriptEnds([&] { outcome = Identify(); })) << GridDump();
  EXPECT_EQ(outcome, IdentifyOutcome::DiskRefused);
  EXPECT_FALSE(gRadioReadout.PointersValid);
  EXPECT_EQ(GridDump().find("Model NOT Supported."), std::string::npos) << GridDump();
}

}  // namespace
