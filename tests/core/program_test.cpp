/*
 * Drives the program, its main menu and its setup menu with scripted keys on a headless screen,
 * then reads the outcome from the screen, the globals and the files in a scratch directory. The
 * fixtures build on each other: Program runs from the start, MainMenuKeys enters at the main menu
 * and SetupScreens at the setup menu. A run that gives true used up its script while the code
 * still waited for a key; one that gives false returned by itself. Tests that need a fresh start
 * halfway call SetUp again, while files in the scratch directory stay for the next run.
 */
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/main_menu.h"
#include "core/program.h"
#include "core/setup_menu.h"
#include "files/configuration.h"
#include "files/label_tables.h"
#include "case_names.h"
#include "headless_test.h"
#include "help/help_viewer_fixture.h"
#include "platform/pc_scan_codes.h"
#include "platform/serial_ports.h"
#include "radiolink/bus_status.h"
#include "radiolink/bus_transaction.h"
#include "radiolink/identification.h"
#include "scratch_dir.h"
#include "screen/color_scheme.h"
#include "screen/keyboard.h"
#include "screen/text_screen.h"
#include "ui/menu_bar_numbers.h"
#include "ui/menu_bars.h"

namespace {

// Strips blanks and NULs at the end only. Leading blanks stay because expectations count them,
// such as the 35 before MAIN MENU or the one before "COM1 /dev/ttyUSB0".
std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

// A configuration written to the file's layout: the given colours, blank
// paths, RadioPort, auxiliary 2 and language 1.
std::string ConfigBytes(const ColorScheme& colours, uint16_t port) {
  // Bytes not set below stay zero, among them the first two.
  std::string r(kConfigFileSize, '\0');
  // The eight colour bytes take offsets 2 to 9, just ahead of the first path at 10.
  std::memcpy(&r[2], &colours, 8);
  // Each path is a length byte and 64 characters, 65 bytes in all: 10 + 65 = 75, 75 + 65 = 140,
  // and 140 + 65 = 205, where the port follows. A blank path has length 64 and holds blanks; it is
  // not a path of length 0.
  for (int at : {10, 75, 140}) {
    r[at] = 64;
    r.replace(at + 1, 64, std::string(64, ' '));
  }
  // The port, auxiliary 2 and the language lie two bytes apart, at 205, 207 and 209. Only the
  // first byte of each pair is set, which is enough for values this small.
  r[205] = static_cast<char>(port);
  r[207] = 2;
  r[209] = 1;
  return r;
}

class Program : public HeadlessTest {
 protected:
  ScratchDir dir_;
  // Assigned only when RunProgram returns, so a run that stops with its script used up leaves the
  // value from before.
  int exitCode_ = -1;
  bool Run() {
    return RunUntilScriptEnds([this] { exitCode_ = RunProgram(); });
  }
  // Message texts start at column 42 and are 38 wide, so they end at column 79, one short of the
  // screen's edge. The status is read from row 4 and the prompt from row 2.
  std::string StatusLine() { return Trimmed(ScreenText(4, 42, 38)); }
  std::string PromptLine() { return Trimmed(ScreenText(2, 42, 38)); }
};

// The setup opens by itself both on a first start and over a configuration
// that cannot be used; only the second is a surprise worth a word.
TEST_F(Program, UnusableConfigurationIsToldAsTheSetupOpens) {
  const struct {
    const char* what;
    const char* file;  // nullptr: none
    bool told;
  } cases[] = {
      {"first start", nullptr, false},
      {"empty file", "", true},
      {"cut short", "\x01\x02\x03 a configuration cut short", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts without a file, so c.file alone decides what the program finds. An empty
    // string still writes a file, which is why "none" needs nullptr.
    std::remove("VX27.CFG");
    if (c.file != nullptr) ScratchDir::WriteFile("VX27.CFG", c.file);
    SetUp();
    // No keys are scripted, so the run stops at the first screen that waits: the box for an
    // unusable file, the setup menu on a first start.
    EXPECT_TRUE(Run());
    EXPECT_EQ(GridDump().find("VX27.CFG Cannot Be Used:") != std::string::npos, c.told) << GridDump();
    EXPECT_EQ(GridDump().find("F3  - PC CONFIG") != std::string::npos, !c.told);
    if (!c.told) continue;
    // The first run stopped at the box, so a second one answers it with F2 to see what comes
    // behind it.
    SetUp();
    Keys("F2");
    EXPECT_TRUE(Run());
    EXPECT_NE(GridDump().find("F3  - PC CONFIG"), std::string::npos) << "the setup opens after the box";
  }
}

TEST_F(Program, FirstStartConfiguresTheComputerThenSignsOn) {
  // F3 opens PC CONFIG and F8 saves; the first F10 leaves that screen and the second the setup
  // menu. The script is then used up, so the run stops at the sign-on, which waits for a key.
  Keys("F3 F8 F10 F10");
  EXPECT_TRUE(Run());
  const std::string cfg = ScratchDir::ReadFile("VX27.CFG");
  EXPECT_EQ(cfg.size(), 211u);
  EXPECT_EQ(cfg.substr(2, 8), std::string("\x0F\x0C\x0E\x0B\x0F\x0F\x0F\x01", 8));
  // The sign-on screen: each line centred after 40 - (L + 1) div 2 blanks.
  EXPECT_EQ(RowText(7), std::string(25, ' ') + "Field Radio Division East VX27" + std::string(25, ' '));
  // The 17 characters follow 40 - 18 div 2 = 31 blanks and so start at column 32. By the same rule
  // the 9 of the date start at column 36 and the 25 of the last line at column 28.
  EXPECT_EQ(ScreenText(9, 32, 17), "VERSION R02.00.00");
  EXPECT_EQ(ScreenText(11, 36, 9), "22-SEP-95");
  EXPECT_EQ(ScreenText(13, 28, 25), "Press Any Key To Continue");
}

TEST_F(Program, StoredConfigurationIsUsedAndTheMainMenuShows) {
  // A scheme of its own, so that the frame's colours below can only come from the stored file.
  const ColorScheme stored = {7, 10, 14, 11, 15, 15, 15, 2};
  ScratchDir::WriteFile("VX27.CFG", ConfigBytes(stored, 1));
  Keys("Enter");
  EXPECT_TRUE(Run());
  EXPECT_EQ(Trimmed(ScreenText(8, 2, 78)), std::string(35, ' ') + "MAIN MENU");
  const char* lines[] = {"F1  - HELP", "F2  - SERVICE Radio Alignment", "F3  -", "F4  - VIEW Radio Information",
                         "F5  -", "F6  -", "F7  -", "F8  -", "F9  - SETUP Computer Configuration",
                         "F10 - EXIT Radio Programmer Program, Return to DOS"};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Trimmed(ScreenText(11 + i, 9, 70)), lines[i]) << i;
  // The frame in the stored accent colour on the stored background.
  EXPECT_EQ(CharAt(1, 1), 201);
  // The high half of an attribute is the background and the low half the text colour: the stored 2
  // and 10 give 2 * 16 + 10 = 0x2A.
  EXPECT_EQ(AttrAt(1, 1), 0x2A);
  EXPECT_EQ(ScreenText(25, 75, 6), "TO DOS");
  EXPECT_EQ(PromptLine(), "Select Function Key F1 - F10.");
}

TEST_F(Program, ExtendedKeyAtSignOnIsConsumedWhole) {
  ScratchDir::WriteFile("VX27.CFG", ConfigBytes(kColourScheme, 1));
  // An extended key arrives in two parts. Were the second left behind at the sign-on, the main
  // menu would read it as a key of its own and could beep or set a status.
  Keys("F3");
  EXPECT_TRUE(Run());
  EXPECT_EQ(StatusLine(), "");
  EXPECT_EQ(Beeps(), 0);
}

TEST_F(Program, ExitIsConfirmedAndEndsWithCodeZero) {
  ScratchDir::WriteFile("VX27.CFG", ConfigBytes(kColourScheme, 1));
  // Enter passes the sign-on, Esc asks whether to leave and F2 declines; F10 then asks again and
  // the last F10 confirms.
  Keys("Enter Esc F2 F10 F10");
  EXPECT_FALSE(Run());
  EXPECT_EQ(exitCode_, 0);
  // Shut down: the screen cleared and the cursor shown again.
  EXPECT_TRUE(World().Video().CursorVisible());
  EXPECT_EQ(Trimmed(RowText(1)), "");
}

// An end request while a box or help waits for the technician's answer ends
// the program at once, with the signal's status: no key is read after it.
struct EndWhileWaitingCase {
  const char* what;
  const char* keys;   // after the sign-on: what opens the box or help
  const char* shown;  // on the screen while it waits
  bool helpFile;
};

// GoogleTest prints a parameter through this operator; without it a failure would show the
// struct's bytes.
std::ostream& operator<<(std::ostream& os, const EndWhileWaitingCase& c) { return os << c.what; }

class EndWhileWaiting : public Program, public ::testing::WithParamInterface<EndWhileWaitingCase> {};

// Runs the same keys twice. The first run shows that they really leave the box or help open;
// without it the second could end somewhere else and still pass.
TEST_P(EndWhileWaiting, EndsTheProgramAtOnce) {
  const EndWhileWaitingCase& c = GetParam();
  ScratchDir::WriteFile("VX27.CFG", ConfigBytes(kColourScheme, 1));
  if (c.helpFile) ScratchDir::WriteFile("VX27.HLP", HelpFileImage({{1000, {"MAIN MENU HELP"}}}));
  Keys(std::string("Enter ") + c.keys);
  ASSERT_TRUE(Run());
  ASSERT_NE(GridDump().find(c.shown), std::string::npos) << GridDump();

  SetUp();
  Keys(std::string("Enter ") + c.keys);
  // The order in the script is the test: the request comes behind the keys that open the box and
  // ahead of those that would answer it.
  World().PushEndRequest(SIGTERM);
  // The keys that would answer, with no pause before them that the way out
  // could take.
  constexpr uint8_t kF2 = PcScan::kF1 + 1;
  for (uint8_t scan : {kF2, PcScan::kF10, PcScan::kF10}) World().PushExtended(scan);
  EXPECT_FALSE(Run());
  // The shell's convention for a process ended by a signal: 15 for SIGTERM gives 143.
  EXPECT_EQ(exitCode_, 128 + SIGTERM);
  // Each extended key takes two entries in the script, so three unread keys leave 6.
  EXPECT_EQ(World().ScriptLength(), 6u) << "keys were read after the end request";
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, EndWhileWaiting,
    ::testing::Values(EndWhileWaitingCase{"leaving", "F10", "Press F10 to Exit to DOS or", false},
                      EndWhileWaitingCase{"help", "F1", "MAIN MENU HELP", true},
                      EndWhileWaitingCase{"help disk", "F1", "Help File Cannot Be Found", false},
                      EndWhileWaitingCase{"help disk retried", "F1 F2", "Help File Cannot Be Found", false},
                      EndWhileWaitingCase{"no radio", "F2 F2", "Radio MUST Be Connected", false}),
    CaseName());

// Enters at the main menu without the program's start, so SetUp itself loads the menu bars, sets
// the colours and draws the frame over the whole screen.
class MainMenuKeys : public Program {
 protected:
  void SetUp() override {
    Program::SetUp();
    LoadMenuBars();
    SelectRegion(WholeScreenRegion);
    SetColorsNormal();
    DrawScreenFrame();
  }
  bool RunMenu() {
    return RunUntilScriptEnds([] { MainMenu(); });
  }
};

TEST_F(MainMenuKeys, UndefinedKeysBeepAndTheirStatusStays) {
  for (const char* key : {"F3", "F5", "F6", "F7", "F8", "PgUp", "Tab"}) {
    SCOPED_TRACE(key);
    // A fresh start for each key keeps Beeps() at the count of one key and the status free of the
    // last key's text.
    SetUp();
    Keys(key);
    EXPECT_TRUE(RunMenu());
    EXPECT_EQ(StatusLine(), "Key Not Defined.  See Menu Below.");
    EXPECT_EQ(Beeps(), 1);
    EXPECT_EQ(PromptLine(), "Select Function Key F1 - F10.");
  }
}

TEST_F(MainMenuKeys, PendingChangesChooseTheWarning) {
  struct Case { uint8_t state; const char* key; const char* firstLine; };
  // The warning depends on the key as well as the state. State 3 warns on leaving by F10 or Esc;
  // state 2 leaves with the plain question but warns on F2; state 1 gets the plain question.
  const Case cases[] = {{3, "F10", "!!!   WARNING   !!!"}, {3, "Esc", "!!!   WARNING   !!!"},
                        {2, "F10", "Press F10 to Exit to DOS or"}, {1, "Esc", "Press F10 to Exit to DOS or"},
                        {2, "F2", "!!!   WARNING   !!!"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " state " + std::to_string(c.state));
    SetUp();
    gProgram.CodeplugState = c.state;
    Keys(c.key);
    EXPECT_TRUE(RunMenu());
    EXPECT_NE(GridDump().find(c.firstLine), std::string::npos);
  }
}

TEST_F(MainMenuKeys, AnsweringTheExitWithF2ReturnsToTheMenu) {
  Keys("F10 F2");
  EXPECT_TRUE(RunMenu());
  EXPECT_EQ(GridDump().find("Press F10 to Exit"), std::string::npos);
  EXPECT_EQ(ScreenText(8, 37, 9), "MAIN MENU");
}

TEST_F(MainMenuKeys, WarningAnsweredF10DoesNotOpenTheServiceMenu) {
  gProgram.CodeplugState = 3;
  // F2 raises the warning and F10 answers it, back at the main menu; the next F10 asks about
  // leaving and the last confirms, so the menu returns. Had the answer opened the service menu,
  // the third key would only have left that menu, the fourth would have raised the question, and
  // the run would give true.
  Keys("F2 F10 F10 F10");
  EXPECT_FALSE(RunMenu());
  // Answering the warnings does not clear the mark of pending changes.
  EXPECT_EQ(gProgram.CodeplugState, 3);
}

class SetupScreens : public MainMenuKeys {
 protected:
  bool RunSetup() {
    return RunUntilScriptEnds([] { SetupMenu(kMainMenuBar); });
  }
};

TEST_F(SetupScreens, PcConfigEditsPortPathAndLanguage) {
  // The text goes into the first field, the archive path. Two Tabs reach the port, where Up goes
  // from 1 to 2, and one more the language, where Down goes from 1 round to 3.
  Keys("F3 text:/srv/arc Tab Tab Up Tab Down F8");
  EXPECT_TRUE(RunSetup());
  EXPECT_EQ(gConfig.PathName1, std::string_view("/srv/arc"));
  EXPECT_EQ(gConfig.RadioPort, 2);
  EXPECT_EQ(gConfig.Language, 3);
  // Told, and the screen path named, in the language just chosen.
  EXPECT_EQ(StatusLine(), "Configuration sauv\x82" "e.");
  EXPECT_EQ(gMenuState.ScreenPath, "CONFIG - CONFIG PC");
  const std::string cfg = ScratchDir::ReadFile("VX27.CFG");
  ASSERT_EQ(cfg.size(), 211u);
  EXPECT_EQ(cfg[205], 2);
  EXPECT_EQ(cfg[209], 3);
  // The path starts at offset 10 with its length byte, 8 for the eight characters of /srv/arc.
  EXPECT_EQ(cfg.substr(10, 9), "\x08/srv/arc");
  // The screen's labels are in the chosen language now.
  EXPECT_NE(GridDump().find(GetLabel(132).str()), std::string::npos);
}

// Ports that are devices of this machine, COM1's held by another program.
class DevicePorts : public AbsentSerialPorts {
 public:
  // Ports other than COM1 get a name with an escape byte in it, which must not reach the screen as
  // it is.
  std::string DeviceName(int com) const override { return com == 1 ? "/dev/ttyUSB0" : "/dev/tty\x1b[2J"; }
  SerialProblem DeviceProblem(int com) const override {
    // COM1 is in use; a default SerialProblem stands for a port with nothing wrong.
    return com == 1 ? SerialProblem{SerialCause::InUse, "/dev/ttyUSB0", "", 0} : SerialProblem{};
  }
};

TEST_F(SetupScreens, PcConfigShowsTheDeviceBehindThePort) {
  World().SetSerial(std::make_unique<DevicePorts>());
  Keys("F3");
  EXPECT_TRUE(RunSetup());
  EXPECT_EQ(Trimmed(ScreenText(9 + 6, 32, 48)), "/dev/ttyUSB0 is in use by another program.");
  SetUp();
  // SetUp puts the usual ports back, so the stub has to be installed again after it.
  World().SetSerial(std::make_unique<DevicePorts>());
  Keys("F3 Tab Tab Up");  // COM2, whose path holds a control byte
  EXPECT_TRUE(RunSetup());
  // The escape byte is shown as a question mark; the characters after it are ordinary text and
  // stay.
  EXPECT_EQ(Trimmed(ScreenText(9 + 6, 32, 48)), "/dev/tty?[2J");
}

// Ports bound to devices of a machine with two serial devices.
class MachinePorts : public AbsentSerialPorts {
 public:
  std::string DeviceName(int com) const override { return bound[com == 2 ? 1 : 0]; }
  bool BindDevice(int com, const std::string& device) override {
    // Takes the device without looking whether it is among DeviceChoices.
    bound[com == 2 ? 1 : 0] = device;
    return true;
  }
  std::vector<std::string> DeviceChoices() const override {
    return {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A5XK3RJT-if00-port0", "/dev/ttyS0"};
  }
  // Neither device bound at the start is among the choices, so the first F4 on COM1 has no place
  // in the list to go on from and takes the first entry.
  std::string bound[2] = {"/dev/ttyUSB0", "/dev/ttyS1"};
};

TEST_F(SetupScreens, PcConfigBindsThePortToTheNextDeviceWithoutARestart) {
  auto owned = std::make_unique<MachinePorts>();
  // The world takes ownership below; this reference reaches the stub afterwards and holds only
  // while the world keeps it, so this test must not call SetUp again.
  MachinePorts& ports = *owned;
  World().SetSerial(std::move(owned));
  Keys("F3 F4");
  EXPECT_TRUE(RunSetup());
  EXPECT_EQ(ScreenText(24, 29, 4), "NEXT");
  EXPECT_EQ(ScreenText(25, 28, 6), "DEVICE");
  EXPECT_EQ(ports.bound[0], "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A5XK3RJT-if00-port0");
  EXPECT_EQ(Trimmed(ScreenText(4, 42, 38)), "COM1 Now Uses:");
  // A name too long for its line loses its start to three dots. Here a blank, the dots and the
  // last 33 characters make 37 of 38 columns; on row 15 the dots and the last 45 fill all 48.
  EXPECT_EQ(Trimmed(ScreenText(5, 42, 38)), " ...232R_USB_UART_A5XK3RJT-if00-port0");
  EXPECT_EQ(Trimmed(ScreenText(9 + 6, 32, 48)), ".../usb-FTDI_FT232R_USB_UART_A5XK3RJT-if00-port0") << "by its end";
  // The next one, then round to the first again.
  Keys("F3 F4");
  EXPECT_TRUE(RunSetup());
  EXPECT_EQ(ports.bound[0], "/dev/ttyS0");
  Keys("F3 F4");
  EXPECT_TRUE(RunSetup());
  EXPECT_EQ(ports.bound[0], "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A5XK3RJT-if00-port0");
  EXPECT_EQ(ports.bound[1], "/dev/ttyS1") << "COM2 keeps its device";
}

TEST_F(SetupScreens, PcConfigWithoutDevicesToBindSaysSo) {
  // No stub is installed, so the ports SetUp provides have no device to offer.
  Keys("F3 F4");
  EXPECT_TRUE(RunSetup());
  EXPECT_EQ(Trimmed(ScreenText(4, 42, 38)), "No Other Serial Device Found.");
}

TEST_F(SetupScreens, CommunicationsTestNamesTheUnusableDevice) {
  World().SetSerial(std::make_unique<DevicePorts>());
  // The first F3 opens PC CONFIG; the second, pressed inside it, runs the communications test.
  Keys("F3 F3");
  EXPECT_TRUE(RunSetup());
  EXPECT_EQ(Trimmed(ScreenText(4, 42, 38)), "Radio Communications Failed.");
  EXPECT_EQ(Trimmed(ScreenText(5, 42, 38)), " COM1 /dev/ttyUSB0");
  EXPECT_EQ(Trimmed(ScreenText(9 + 6, 32, 48)), "/dev/ttyUSB0 is in use by another program.");
}

TEST_F(SetupScreens, RadioMustBeConnectedIsFollowedByTheUnusableDevice) {
  World().SetSerial(std::make_unique<DevicePorts>());
  Pause(120000);  // the box's key, not type-ahead
  Keys("F2");
  // Starts at the opposite of what is expected, so the check below fails if IdentifyRadio never
  // sets it.
  IdentifyOutcome outcome = IdentifyOutcome::Identified;
  EXPECT_FALSE(RunUntilScriptEnds([&] { outcome = IdentifyRadio(); }));
  EXPECT_EQ(outcome, IdentifyOutcome::NotConnected);
  EXPECT_EQ(Trimmed(ScreenText(4, 42, 38)), "COM1 /dev/ttyUSB0");
  EXPECT_EQ(Trimmed(ScreenText(5, 42, 38)), "is in use by another program.");
}

TEST_F(SetupScreens, UnusableDeviceIsToldInsteadOfABusError) {
  World().SetSerial(std::make_unique<DevicePorts>());
  // Called directly and without keys: it writes the two message lines and returns.
  ReportBusError(BusNoReply);
  EXPECT_EQ(Trimmed(ScreenText(4, 42, 38)), "COM1 /dev/ttyUSB0");
  EXPECT_EQ(Trimmed(ScreenText(5, 42, 38)), "is in use by another program.");
  SetUp();  // a port that works: the bus error as ever
  ReportBusError(BusNoReply);
  EXPECT_EQ(Trimmed(ScreenText(4, 42, 38)), "Serial Bus Error:");
  EXPECT_EQ(Trimmed(ScreenText(5, 42, 38)),  " $2 - No Acknowledge");
}

TEST_F(SetupScreens, ResetDefaultPutsThePortAndPathsBack) {
  gConfig.RadioPort = 2;
  gConfig.PathName1 = "X";
  gConfig.Language = 2;
  Keys("F3 F9");
  EXPECT_TRUE(RunSetup());
  EXPECT_EQ(gConfig.RadioPort, 1);
  // The default path is 64 blanks, not an empty string, as in the file's layout.
  EXPECT_EQ(gConfig.PathName1, std::string_view(std::string(64, ' ')));
  EXPECT_EQ(gConfig.Language, 1);
}

TEST_F(SetupScreens, ColourConfigChangesAndResetsTheScheme) {
  Keys("F7 Down");  // the scheme field: colour -> monochrome
  EXPECT_TRUE(RunSetup());
  EXPECT_EQ(std::memcmp(&gColors, &kMonochromeScheme, sizeof gColors), 0);
  SetUp();
  Keys("F7 Tab Tab Tab Up F9");  // normal text one up, then back to the display's scheme
  EXPECT_TRUE(RunSetup());
  EXPECT_EQ(std::memcmp(&gColors, &kColourScheme, sizeof gColors), 0);
  SetUp();
  // The same keys without F9, to prove that Up changes the scheme; otherwise the reset above could
  // pass with nothing to undo.
  Keys("F7 Tab Tab Tab Up");
  EXPECT_TRUE(RunSetup());
  EXPECT_EQ(gColors.NormalColor, 15);
  EXPECT_EQ(AttrAt(8, 3) & 0x0F, 15);  // drawn at once in the new colour
}

TEST_F(SetupScreens, EscapeUnwindsToTheCaller) {
  // Esc leaves KeyLeave in CurrentKey, which tells each caller to end as well. F10 goes back one
  // level and leaves KeyNone, so the second run needs one F10 for the screen and one for the menu.
  Keys("F3 Esc");
  EXPECT_FALSE(RunSetup());
  EXPECT_EQ(gKeyboard.CurrentKey, KeyLeave);
  // Runs on without a SetUp, so CurrentKey still holds KeyLeave from the run before and has to be
  // replaced.
  Keys("F7 F10 F10");
  EXPECT_FALSE(RunSetup());
  EXPECT_EQ(gKeyboard.CurrentKey, KeyNone);
}

TEST_F(SetupScreens, EscapeInHelpUnwindsThroughTheSetupMenu) {
  // The two topics are for the two places help is opened from: the setup menu and PC CONFIG.
  ScratchDir::WriteFile("VX27.HLP", HelpFileImage({{1500, {"Setup help"}}, {1510, {"PC help"}}}));
  for (const char* keys : {"F1 Esc", "F3 F1 Esc"}) {
    SCOPED_TRACE(keys);
    SetUp();
    Keys(keys);
    EXPECT_FALSE(RunSetup());
    EXPECT_EQ(gKeyboard.CurrentKey, KeyLeave);
  }
  SetUp();
  Keys("F1 F10 F10");  // help left with F10: back in the setup menu, then out
  EXPECT_FALSE(RunSetup());
  EXPECT_EQ(gKeyboard.CurrentKey, KeyNone);
}

TEST_F(SetupScreens, FailedSaveIsTold) {
  // The save goes through a file of this name first; a directory in its place makes that step
  // fail, and no VX27.CFG may appear.
  std::filesystem::create_directory("VX27.CFG.new");  // the new file cannot be made
  Keys("F3 F8");
  EXPECT_TRUE(RunSetup());
  EXPECT_EQ(StatusLine(), "Configuration NOT Saved.");
  EXPECT_FALSE(ScratchDir::Exists("VX27.CFG"));
}

}  // namespace
