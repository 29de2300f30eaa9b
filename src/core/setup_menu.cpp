/*
 * Lets the user change the program's configuration on two screens, one for paths, port, language,
 * test set and shop record, the other for colours, both reached from a menu built from tables.
 * Each screen loops on the shared gKeyboard.CurrentKey: LineEdit runs on the current field, the
 * key that ended it is acted on, and the loop ends once KeyLeave stands there. Changes go straight
 * into gConfig, gInstrumentSettings, gProgram or the colours in force, and F8 saves them. A change
 * of language or colours is followed by a redraw, since the texts already on screen would
 * otherwise keep the old look.
 */
#include "core/setup_menu.h"

#include <string>

#include "base/name_by_its_end.h"
#include "core/menu_runner.h"
#include "core/menus.h"
#include "core/program.h"
#include "files/configuration.h"
#include "files/label_tables.h"
#include "files/model_info.h"
#include "files/texts.h"
#include "help/help_topics.h"
#include "help/help_viewer.h"
#include "instrument/instrument_address.h"
#include "instrument/instrument_settings.h"
#include "radiolink/communications_test.h"
#include "radiolink/serial_driver.h"
#include "record/pg_session.h"
#include "record/service_record.h"
#include "record/shop_record_setting.h"
#include "screen/color_scheme.h"
#include "screen/keyboard.h"
#include "screen/text_screen.h"
#include "ui/field_table.h"
#include "ui/instrument_words.h"
#include "ui/menu_bar_numbers.h"
#include "ui/menu_bars.h"
#include "ui/status_prompt.h"

namespace {

// Prompts: "Enter Path Name.", "Use UP / DOWN Arrows To Select."
constexpr PromptNumber kPathPrompt{13};
constexpr PromptNumber kSelectPrompt{8};

// Label and option-name entries.
constexpr int kConfigureComputer = 125, kUnderline = 126, kPathNames = 127, kSerialPorts = 128, kArchive = 129,
              kBackup = 130, kLbx = 131, kLanguageLabel = 132;
// The port names follow each other: entry 75 is port 1, entry 76 port 2.
constexpr int kFirstPortName = 75;
constexpr int kFirstKeyLineLabel = 133;  // "F1  -" .. "F10 -"

// Centres the label on column 40 and the rule on the row below, each by its own length: a
// 20-character label starts at column 30.
void CentredHeading(int label, int row) {
  const LabelText text = GetLabel(label);
  const LabelText rule = GetLabel(kUnderline);
  SetColorsNormal();
  MoveCursor(40 - static_cast<int>(text.size()) / 2, row);
  WriteText(text.view());
  MoveCursor(40 - static_cast<int>(rule.size()) / 2, row + 1);
  WriteText(rule.view());
}

// Success is told without a beep. A failure also says whether the configured place is not a file
// or the file was left unchanged.
void SaveAndTell() {
  if (SaveConfiguration() == ConfigFileResult::Failed) {
    ShowStatusLines(Say(TextId::config_not_saved), " " + ConfigurationFileName() +
                        std::string(Say(ConfigurationPlaceNotAFile() ? TextId::config_not_a_file : TextId::config_unchanged)),
                    Blink::No, ClearAfter::No);
    Beep();
  } else {
    ShowStatusLines(Say(TextId::config_saved), " " + ConfigurationFileName(), Blink::No, ClearAfter::No);
  }
}

// ---- PC CONFIG: path names, serial port, language ---------------------------

enum class PcField { Archive, Backup, Port, Language, TestSet, CalibrationDue, ShopRecord };
// Also the modulus with which the current field wraps. A kPcRows with fewer entries would still
// compile, its last rows filled with zeros.
constexpr int kPcFieldCount = 7;
constexpr int kTestSetWidth = 40, kDateWidth = 10;
constexpr int kValueColumn = 14;  // 64 path characters end at column 77

// label is the number of a label entry; a negative one means that DrawPcScreen takes the label
// from the texts instead.
struct PcRow {
  PcField field;
  int label;
  int row;
};
// Tab visits the rows in this order. PcConfigScreen redraws the port as kPcRows[2], so Port has to
// stay the third entry.
constexpr PcRow kPcRows[kPcFieldCount] = {
    {PcField::Archive, kArchive, 5}, {PcField::Backup, kBackup, 6}, {PcField::Port, kLbx, 9},
    {PcField::Language, kLanguageLabel, 11}, {PcField::TestSet, -1, 13}, {PcField::CalibrationDue, -1, 14},
    {PcField::ShopRecord, -1, 15}};

// The test set's settings and the shop record's server, kept beside the
// configuration each in a file of its own, are typed in.
bool IsTypedField(PcField f) {
  return f == PcField::TestSet || f == PcField::CalibrationDue || f == PcField::ShopRecord;
}
// Returns the setting itself, not a copy, so an assignment to the result changes it. Any field but
// ShopRecord and TestSet yields the calibration date, so callers check IsTypedField first.
std::string& TypedText(PcField f) {
  if (f == PcField::ShopRecord) return gProgram.ShopRecordServer;
  return f == PcField::TestSet ? gInstrumentSettings.address : gInstrumentSettings.calibrationDue;
}
// Used both for drawing and for editing; 64 matches the Text<64> that PcConfigScreen edits in.
int TextWidthOf(PcField f) { return f == PcField::TestSet ? kTestSetWidth : f == PcField::CalibrationDue ? kDateWidth : 64; }

// The settings when they can be kept; otherwise false with why.
bool TestSetSettingsUsable(std::string& why) {
  InstrumentAddress address;
  AddressFault fault = AddressFault::None;
  // An empty address or date passes, so either can be left out. The parsed address is dropped, as
  // only the fault matters here.
  if (!gInstrumentSettings.address.empty() && !ParseInstrumentAddress(gInstrumentSettings.address, address, fault)) {
    why = AddressFaultWords(fault);
    return false;
  }
  if (!gInstrumentSettings.calibrationDue.empty() && !ValidDateText(gInstrumentSettings.calibrationDue)) {
    why = Say(TextId::pcconfig_date_form);
    return false;
  }
  return true;
}

// A connection string with a password is not taken: told, and the field
// keeps what it held.
void TakeShopRecordServer(const std::string& typed, const std::string& before) {
  const std::string why = RefusedConnectionString(typed);
  if (why.empty()) return;
  // The caller has stored typed already, so a refusal has to put the former value back.
  gProgram.ShopRecordServer = before;
  ShowStatusLines(LineText(Say(TextId::shop_setting_refused)), LineText(" " + why.substr(0, 36)), Blink::No, ClearAfter::No);
  Beep();
}

// Reads the file's setting afresh and replaces only the server in it, so the rest of the setting
// is saved as it was read. An unchanged server causes no write and no message.
void SaveShopRecordAndTell() {
  ShopRecordSetting setting = ParseShopRecordSetting(ReadShopRecordSettingFile());
  if (setting.server == gProgram.ShopRecordServer) return;
  setting.server = gProgram.ShopRecordServer;
  if (!SaveShopRecordSetting(setting)) {
    ShowStatusLines(LineText(Say(TextId::shop_setting_not_saved)), LineText(std::string(" ") + kShopRecordSettingFile),
                    Blink::No, ClearAfter::No);
    Beep();
  }
  ShopRecordSettingChanged();
}

// Silent on success, so the message of SaveAndTell, which F8 runs first, stays on the screen.
void SaveTestSetAndTell() {
  std::string why;
  // The check comes first, so settings that fail it are never handed to the save.
  if (!TestSetSettingsUsable(why) || !SaveInstrumentSettings()) {
    // why is still empty when the check passed and the writing failed.
    if (why.empty()) why = SayWith(TextId::pcconfig_file_unchanged, {{"file", InstrumentSettingsFileName()}});
    ShowStatusLines(LineText(Say(TextId::pcconfig_test_set_not_saved)), LineText(" " + why), Blink::No, ClearAfter::No);
    Beep();
  }
}

// A reference, as with TypedText. Everything but Archive gives PathName2, so it is meant for the
// two path fields only.
PathText& PathOf(PcField f) { return f == PcField::Archive ? gConfig.PathName1 : gConfig.PathName2; }

// Any port number other than 2 counts as port 1, here as in StepOption and the two device
// functions.
ValueText OptionValue(PcField f) {
  if (f == PcField::Port) return GetOptionName(kFirstPortName + (gConfig.RadioPort == 2 ? 1 : 0));
  // The screen is in the language chosen, which names itself.
  return PaddedOption(Say(TextId::language_name));
}

// The machine's device behind the chosen port, and why it cannot be used
// when a radio exchange found that out.
void DrawPortDevice(int row) {
  // Column 14 + 17 = 31, which leaves 48 cells up to column 78.
  constexpr int kDeviceColumn = kValueColumn + 17;  // after the 16-character value
  constexpr size_t kRoom = 78 - kDeviceColumn + 1;
  const int com = gConfig.RadioPort == 2 ? 2 : 1;
  std::string text;
  if (const std::string device = PortDeviceName(com); !device.empty()) {
    std::string cause = PortDeviceCause(com);
    // Its first sentence when the whole does not fit, and the device by its
    // distinctive end.
    if (device.size() + 1 + cause.size() > kRoom && cause.find('.') != std::string::npos) {
      cause.resize(cause.find('.') + 1);
    }
    // The extra cell is the blank between device and cause.
    const size_t causeRoom = cause.empty() ? 0 : cause.size() + 1;
    // A cause of 25 characters takes 26 cells and leaves the device 22. A cause that would leave
    // nothing gives the device all 48, and the resize below cuts off what runs over.
    text = NameByItsEnd(device, kRoom > causeRoom ? kRoom - causeRoom : kRoom);
    if (!cause.empty()) text += " " + cause;
  }
  // Always the full width, so a longer text drawn earlier is covered, even when there is no device
  // to name.
  text.resize(kRoom, ' ');
  MoveCursor(kDeviceColumn, row);
  WriteText(text);
}

// The port's device replaced by the machine's next one, for this run: an
// adapter that came back under another name is used without a restart.
void NextPortDevice() {
  const int com = gConfig.RadioPort == 2 ? 2 : 1;
  const std::string device = BindPortToNextDevice(com);
  if (device.empty()) {
    Beep();
    ShowStatusLines(Say(TextId::no_other_device), "", Blink::No, ClearAfter::No);
    return;
  }
  ShowStatusLines("COM" + std::to_string(com) + std::string(Say(TextId::now_uses)), " " + NameByItsEnd(device, 36), Blink::No, ClearAfter::No);
}

// Draws paths and typed texts padded to their full width, so that no end of a longer former value
// remains.
void DrawPcValue(const PcRow& r) {
  SetColorsHighlight();
  MoveCursor(kValueColumn, r.row);
  if (r.field == PcField::Archive || r.field == PcField::Backup) {
    WriteText(PathOf(r.field).view());
    // Needs a path of at most 64 characters, the width of the field.
    WriteText(std::string(64 - PathOf(r.field).size(), ' '));
  } else if (IsTypedField(r.field)) {
    std::string text = TypedText(r.field);
    text.resize(static_cast<size_t>(TextWidthOf(r.field)), ' ');
    WriteText(text);
  } else {
    WriteText(OptionValue(r.field).view());
  }
  SetColorsNormal();
  // Comes after the return to normal colours, so the device beside the port is not highlighted as
  // part of the value.
  if (r.field == PcField::Port) DrawPortDevice(r.row);
}

void DrawPcScreen() {
  SetColorsNormal();
  ClearRegion();
  CentredHeading(kConfigureComputer, 1);
  MoveCursor(2, 4);
  WriteText(GetLabel(kPathNames).view());
  MoveCursor(2, 8);
  WriteText(GetLabel(kSerialPorts).view());
  for (const PcRow& r : kPcRows) {
    Text<40> label;
    if (r.label >= 0) {
      // The label's 9 cells from column 3 and the 2 of ": " end right before the value: 3 + 9 + 2
      // = 14, kValueColumn.
      PadWithDots(label, GetLabel(r.label), 9);
    } else {
      PadWithDots(label, LabelText(Say(r.field == PcField::TestSet      ? TextId::pcconfig_test_set
                                       : r.field == PcField::ShopRecord ? TextId::pcconfig_shop_record
                                                                        : TextId::pcconfig_calibration)),
                  9);
    }
    MoveCursor(3, r.row);
    WriteText(label.view());
    WriteText(": ");
    DrawPcValue(r);
  }
}

// Meant for the two option fields: whatever is not Port steps the language. With only two ports,
// the direction makes no difference there.
void StepOption(PcField f, int direction) {
  if (f == PcField::Port) {
    SetRadioPort(gConfig.RadioPort == 2 ? 1 : 2);
    return;
  }
  // Languages count from 1, so the sum is done from 0 and shifted back. Adding kLanguageCount
  // keeps the remainder from going negative: down from 1 gives kLanguageCount, up from
  // kLanguageCount gives 1.
  const int language = (LanguageInUse() - 1 + direction + kLanguageCount) % kLanguageCount + 1;
  SetLanguage(static_cast<uint16_t>(language));
}

// The bars, the screen path (the setup menu's part named anew) and the
// screen in the language just chosen; before is the language they were in.
void ShowLanguageChange(int before, PathText& saved) {
  // The bars are refilled in the new language before one of them is shown.
  SetConfigMenuBars();
  ShowMenuBar(kPcConfigBar);
  const std::string_view setupBefore = SayIn(before, TextId::menu_setup_path);
  std::string path(saved.view());
  // saved is the path handed to LeaveScreen later, so its ending is exchanged here or it would
  // come back in the old language. A path with another ending is left alone.
  if (path.ends_with(setupBefore)) {
    path.resize(path.size() - setupBefore.size());
    saved = path + std::string(Say(TextId::menu_setup_path));
  }
  ScreenPathText shown;
  shown = saved;
  shown.Append(Say(TextId::path_pc_config));
  SetScreenPath(shown);
  DrawScreenPath();
  DrawPcScreen();
}

void PcConfigScreen() {
  // A reference, so a key put into CurrentKey by a function called below is seen by the loop,
  // which ends only on KeyLeave.
  KeyCode& key = gKeyboard.CurrentKey;
  PathText saved;
  EnterScreen(saved, Say(TextId::path_pc_config), kPcConfigBar);
  TomlProblem unusable;
  const bool settingsRead = LoadInstrumentSettings(unusable);
  // Read at every entry, so a server typed on an earlier visit that never reached the file is
  // dropped here.
  gProgram.ShopRecordServer = ParseShopRecordSetting(ReadShopRecordSettingFile()).server;
  DrawPcScreen();
  // Unusable test set settings do not close the screen; the reason is told and the fields can
  // still be edited.
  if (!settingsRead) ShowStatusLines(LineText(TomlProblemWords(unusable)), BlankText(), Blink::No, ClearAfter::No);
  int current = 0;
  while (key != KeyLeave) {
    const PcRow& r = kPcRows[current];
    const bool isPath = r.field == PcField::Archive || r.field == PcField::Backup;
    const bool isTyped = IsTypedField(r.field);
    if (isTyped) {
      ShowPromptLines(LineText(Say(r.field == PcField::TestSet      ? TextId::pcconfig_test_set_prompt
                                   : r.field == PcField::ShopRecord ? TextId::pcconfig_shop_record_prompt
                                                                    : TextId::pcconfig_date_prompt)),
                      BlankText());
    } else {
      ShowPrompt(isPath ? kPathPrompt : kSelectPrompt);
    }
    // LineEdit works on a copy; the setting itself changes only in the steps below.
    Text<64> text = isPath      ? Text<64>(PathOf(r.field).view())
                    : isTyped ? Text<64>(TypedText(r.field))
                                : Text<64>(OptionValue(r.field).view());
    // For an option field the edited text is not read back, as its value changes through
    // StepOption.
    LineEdit(text, {.typeIn = isPath || isTyped}, isPath ? 64 : isTyped ? TextWidthOf(r.field) : 16, kValueColumn,
             r.row, key);
    // The text is stored whichever key ended the edit, F10 and Esc included.
    if (isTyped) {
      std::string typed = text.str();
      while (!typed.empty() && typed.back() == ' ') typed.pop_back();
      // Taken before the assignment, since TypedText refers to the setting that is about to be
      // overwritten.
      const std::string before = TypedText(r.field);
      TypedText(r.field) = typed;
      if (r.field == PcField::ShopRecord) TakeShopRecordServer(typed, before);
    }
    if (isPath) {
      // Trailing blanks are the field's padding, not part of the path.
      std::string path = text.str();
      while (!path.empty() && path.back() == ' ') path.pop_back();
      // An emptied path is kept as 64 blanks instead of an empty text.
      PathOf(r.field) = path.empty() ? std::string(64, ' ') : path;
    }
    // Shows what was really stored: a refused connection string gives way to the former server.
    DrawPcValue(r);
    switch (key) {
      case KeyTab:
      case KeyEnter:
        current = (current + 1) % kPcFieldCount;
        break;
      case KeyShiftTab:
        // Adding 6 modulo 7 is one step back without a negative remainder: field 0 goes to field
        // 6.
        current = (current + kPcFieldCount - 1) % kPcFieldCount;
        break;
      case KeyDown:
      case KeyUp:
      case KeyStepUp:
      case KeyStepDown:
      case KeyPageUp:
      case KeyPageDown: {
        const int direction = (key == KeyUp || key == KeyStepUp || key == KeyPageUp) ? 1 : -1;
        if (!isPath && !isTyped) {
          // Needed after the step, to find the old language's wording at the end of the saved
          // path.
          const int before = gConfig.Language;
          StepOption(r.field, direction);
          // A new language changes every text on the screen.
          if (r.field == PcField::Language) ShowLanguageChange(before, saved); else DrawPcValue(r);
        } else {
          // On a text field the keys move between rows, and up means the row above, so the sign is
          // turned: from field 0, (0 + 7 - 1) % 7 = 6.
          current = (current + kPcFieldCount + (direction > 0 ? -1 : 1)) % kPcFieldCount;
        }
        break;
      }
      case KeyF1:
      case KeyShiftF1:
        HelpScreen(kPcConfigHelpTopic, kPcConfigBar);
        DrawPcScreen();
        break;
      case KeyF3:
        CommunicationsTest();
        DrawPcValue(kPcRows[2]);  // the device's state is known now
        break;
      case KeyF4:
        NextPortDevice();
        DrawPcValue(kPcRows[2]);
        break;
      case KeyF8:
        // The two later saves speak only when they fail, so a failure replaces the success told by
        // the first.
        SaveAndTell();
        SaveTestSetAndTell();
        SaveShopRecordAndTell();
        break;
      case KeyF9: {
        // Colours and language are both set before the single redraw in ShowLanguageChange. Paths,
        // port and typed fields keep their values.
        ChooseColorScheme(2);
        const int before = gConfig.Language;
        SetLanguage(1);
        ShowLanguageChange(before, saved);
        break;
      }
      case KeyF10:
      case KeyEscape:
        EndScreen();
        break;
      case KeyNone:
        break;
      default:
        RefuseUndefinedKey();
        break;
    }
  }
  LeaveScreen(saved, kSetupBar);
}

// ---- COLOR CONFIG: the eight colours -------------------------------------------

// Texts colour.N.1 (N 0..15) and colour_item.N.1 (N 0..7).
static_assert(std::size(kColourLines) == 16 && std::size(kColourItemLines) == 8);
// The first field chooses a whole scheme; fields 1..8 are the colours.
constexpr int kColourFieldCount = 9;
constexpr int kSchemeRow = 4;
// Colour item N stands on row 6 + N and is field N + 1, because field 0 is the scheme.
constexpr int kFirstColourRow = 6;

// The value is right-aligned in two cells, then comes its name, all padded to 24 so that a shorter
// text covers a longer one. For items 0 to 6, bit 16 means blinking: 20 shows the name of colour 4
// (20 & 15) with the blinking word. Item 7 is the background and has no such word.
std::string ColourValueText(int item) {
  const int value = SchemeColour(item);
  std::string text = std::to_string(value);
  if (text.size() < 2) text.insert(0, " ");
  text += "  ";
  text += Say(kColourLines[value & 15][0]);
  if (item < 7 && value >= 16) text += Say(TextId::colour_blinking);
  text.resize(24, ' ');
  return text;
}

// Padded to 16 so that a shorter name covers a longer one.
std::string SchemeName() {
  TextId name = TextId::scheme_custom;
  if (gColors == kColourScheme) name = TextId::scheme_colour;
  if (gColors == kMonochromeScheme) name = TextId::scheme_monochrome;
  std::string text(Say(name));
  text.resize(16, ' ');
  return text;
}

// Item 7, the background, is sampled under the normal text colour, the others as text on the
// current background. The & 7 keeps the background within 0 to 7. The sample begins at column 54,
// after the 24 cells of the value.
void DrawColourRow(int item) {
  MoveCursor(30, kFirstColourRow + item);
  SetColorsHighlight();
  WriteText(ColourValueText(item));
  // A sample of the colour on the background in force.
  if (item < 7) SetColors(SchemeColour(item), gColors.BackgroundColor & 7);
  else SetColors(gColors.NormalColor, SchemeColour(item) & 7);
  WriteText(Say(TextId::colour_sample));
  SetColorsNormal();
}

// Everything on screen shows the colours in force, so a change redraws it all.
void DrawColourScreen() {
  SelectRegion(WholeScreenRegion);
  SetColorsNormal();
  DrawScreenFrame();
  SetBorderColor();
  DrawScreenPath();
  ShowMenuBar(kColorConfigBar);
  ShowPrompt(kPromptAsLeft);
  ShowStatus(Blink::No, ClearAfter::No, kStatusAsLeft);
  // Before a model is known there is no line to draw.
  if (!gModel.ModelNumberText.IsBlank()) ShowModelLine();
  // Narrowed before ClearRegion, which would otherwise wipe the frame and the lines drawn above.
  SelectRegion(WorkRegion);
  SetColorsNormal();
  ClearRegion();
  CentredHeading(kConfigureComputer, 1);
  MoveCursor(5, kSchemeRow);
  // ColorConfigScreen edits the name at column 26, so this label has to be 21 characters wide in
  // each language: 5 + 21 = 26.
  WriteText(Say(TextId::colour_scheme_label));
  SetColorsHighlight();
  WriteText(SchemeName());
  SetColorsNormal();
  for (int item = 0; item < 8; ++item) {
    Text<40> label;
    PadWithDots(label, LabelText(Say(kColourItemLines[item][0])), 19);
    MoveCursor(5, kFirstColourRow + item);
    WriteText(label.view());
    WriteText(": ");
    DrawColourRow(item);
  }
}

// The background wraps within 0 to 7, the other items within 0 to 31. Adding limit avoids a
// negative remainder: the background stepped down from 0 gives (0 - 1 + 8) % 8 = 7.
void StepColour(int item, int direction) {
  const int limit = item == 7 ? 8 : 32;
  SetSchemeColour(item, static_cast<uint8_t>((SchemeColour(item) + direction + limit) % limit));
}

// From either preset the direction does not matter. From a custom scheme, up takes scheme 4, as
// from monochrome, and down takes scheme 3, as from colour.
void StepScheme(int direction) {
  // Colour <-> Monochrome; a custom scheme steps to the display's own.
  if (gColors == kColourScheme) ChooseColorScheme(3);
  else if (gColors == kMonochromeScheme) ChooseColorScheme(4);
  else ChooseColorScheme(direction > 0 ? 4 : 3);
}

void ColorConfigScreen() {
  KeyCode& key = gKeyboard.CurrentKey;
  PathText saved;
  EnterScreen(saved, Say(TextId::path_color_config), kColorConfigBar);
  SetMessageTexts(LineText(""));
  DrawColourScreen();
  int current = 0;
  while (key != KeyLeave) {
    ShowPrompt(kSelectPrompt);
    // Field 3, for example, is colour item 2, on row 6 + 3 - 1 = 8 at column 30.
    const int row = current == 0 ? kSchemeRow : kFirstColourRow + current - 1;
    const int column = current == 0 ? 26 : 30;
    Text<64> text = current == 0 ? Text<64>(SchemeName()) : Text<64>(ColourValueText(current - 1));
    // The width is that of the padded text, 16 for the scheme and 24 for a colour. The text is not
    // read back; the arrow keys change the colours in force, and the redraw shows them.
    LineEdit(text, {}, static_cast<int>(text.size()), column, row, key);
    switch (key) {
      case KeyTab:
      case KeyEnter:
        current = (current + 1) % kColourFieldCount;
        DrawColourScreen();
        break;
      case KeyShiftTab:
        current = (current + kColourFieldCount - 1) % kColourFieldCount;
        DrawColourScreen();
        break;
      case KeyUp:
      case KeyDown:
      case KeyStepUp:
      case KeyStepDown:
      case KeyPageUp:
      case KeyPageDown: {
        const int direction = (key == KeyUp || key == KeyStepUp || key == KeyPageUp) ? 1 : -1;
        if (current == 0) StepScheme(direction); else StepColour(current - 1, direction);
        DrawColourScreen();
        break;
      }
      case KeyF1:
      case KeyShiftF1:
        HelpScreen(kColorConfigHelpTopic, kColorConfigBar);
        DrawColourScreen();
        break;
      case KeyF8:
        SaveAndTell();
        break;
      case KeyF9:
        ChooseColorScheme(1);
        DrawColourScreen();
        break;
      case KeyF10:
      case KeyEscape:
        EndScreen();
        break;
      case KeyNone:
        DrawColourScreen();
        break;
      default:
        RefuseUndefinedKey();
        break;
    }
  }
  LeaveScreen(saved, kSetupBar);
}

// The title and the empty key lines in the configured language.
void FillSetupMenuPage(MenuPageTable& page) {
  // Entry 0 is the title, entries 1 to 10 are labels 133 to 142 for F1 to F10. They are looked up
  // on each call, so a page filled after a change of language is in the new one.
  page[0] = GetLabel(kConfigureComputer).view();
  for (int i = 1; i <= 10; ++i) page[static_cast<size_t>(i)] = GetLabel(kFirstKeyLineLabel + i - 1).view();
}

// The bar passed to a choice is ignored, because both screens return to kSetupBar by themselves.
constexpr MenuChoice kSetupChoices[] = {
    {KeyF3, TextId::menu_setup_f3, [](MenuBarNumber) { PcConfigScreen(); }},
    {KeyF7, TextId::menu_setup_f7, [](MenuBarNumber) { ColorConfigScreen(); }},
};

constexpr Menu kSetupMenu = {TextId::menu_setup_path, kSetupBar, kSetupHelpTopic, TextId::none, FillSetupMenuPage,
                             kSetupChoices, TextId::menu_setup_f10, true};

}  // namespace

// The bars are filled before the menu runs, since kSetupMenu names one of them by number.
void SetupMenu(MenuBarNumber callerBar) {
  SetConfigMenuBars();
  RunMenu(kSetupMenu, callerBar);
}
