#include <new>

#include "base/build_constants.h"
#include "core/main_menu.h"
#include "core/program.h"
#include "core/program_reporters.h"
#include "core/program_reset.h"
#include "core/setup_menu.h"
#include "errors/critical_error.h"
#include "files/configuration.h"
#include "files/model_identity.h"
#include "files/model_info.h"
#include "files/texts.h"
#include "platform/platform.h"
#include "radiolink/radio_readout.h"
#include "radiolink/radio_screen_visit.h"
#include "radiolink/serial_driver.h"
#include "record/service_record.h"
#include "screen/keyboard.h"
#include "screen/text_screen.h"
#include "ui/menu_bar_numbers.h"
#include "ui/menu_bars.h"
#include "ui/popups.h"
#include "ui/status_prompt.h"

namespace {

// What the screen looked like when the program started, put back at exit.
struct SavedVideoState {
  int cursorRow = 0, cursorCol = 0;
  uint8_t cursorStart = 6, cursorEnd = 7;
  Cell underCursor;
};

SavedVideoState RecordVideoState() {
  VideoGrid& v = ThePlatform().Video();
  return {v.CursorRow(), v.CursorCol(), v.CursorStart(), v.CursorEnd(), v.Get(v.CursorRow(), v.CursorCol())};
}

void RestoreVideoState(const SavedVideoState& saved) {
  VideoGrid& v = ThePlatform().Video();
  v.Clear(saved.underCursor.attr);
  v.SetCursor(0, 0);
  v.SetCursorShape(saved.cursorStart, saved.cursorEnd);
  v.SetBorder(static_cast<uint8_t>((saved.underCursor.attr >> 4) & 7));
}

template <size_t N>
bool Obtain(std::unique_ptr<uint8_t[]>& block) {
  block.reset(new (std::nothrow) uint8_t[N]());
  return block != nullptr;
}

void Shutdown(const SavedVideoState& saved) {
  RecordVisitEnd();
  SelectRegion(WholeScreenRegion);
  SetColorsNormal();
  ClearRegion();
  CloseRadioPort();
  SetCursorVisible(true);
  RestoreVideoState(saved);
}

}  // namespace

bool AllocateWorkBuffers() {
  return Obtain<5662>(gProgram.WorkBuffer1) && Obtain<9940>(gProgram.WorkBuffer2) &&
         Obtain<115>(gProgram.WorkBuffer3);
}

int RunProgram() {
  // Every run starts from the same state, whatever ran before in this process.
  ResetProgramState();
  InstallProgramReporters();
  // The menus live in the program itself, so there is no overlay file to open.
  SetBuildIdentity(kBuildConstants.buildVariant, kBuildConstants.versionCode);
  const SavedVideoState saved = RecordVideoState();
  SetRadioPort(1);
  ClearRadioIdentityTexts();
  OpenRadioPort(1200, 0x03);
  int code = 0;
  try {
    LoadMenuBars();
    SetCursorVisible(false);
    InstallCriticalErrorHandler();
    SetLanguage(1);
    ChooseColorScheme(0);
    if (LoadConfiguration() == ConfigFileResult::Failed) {
      SetLanguage(1);
      ChooseColorScheme(0);
      SelectRegion(WholeScreenRegion);
      SetColorsNormal();
      ClearRegion();
      SetBorderColor();
      DrawScreenFrame();
    // Not a first start: say why the setup opens.
    if (ConfigurationFileWasUnusable()) {
      ShowPopup(ConfigurationFileName() + std::string(Say(TextId::cannot_be_used)), Say(TextId::config_unusable_2),
                Say(TextId::config_unusable_3), Say(TextId::config_unusable_4), PopupContinue);
    }
      SetupMenu(kMainMenuBar);
    }
    SetBusSpeed(1200, 0x03);
    SelectRegion(WholeScreenRegion);
    SetColorsNormal();
    ClearRegion();
    SetBorderColor();
    ShowSignOn();

    SetMessageTexts(LineText::Blank());
    gProgram.CodeplugState = 1;
    ClearRegion();
    SetColorsNormal();
    DrawScreenFrame();

    if (!AllocateWorkBuffers()) {
      ShowPopup(Say(TextId::no_memory_1), Say(TextId::no_memory_2), LineText::Blank(), LineText::Blank(), PopupContinue);
    } else {
      MainMenu();
    }
    MakeRadioSafeAtEnd();
  } catch (const EndRequested& end) {
    // Unwound from a key wait: any radio screen has left its radio safe on
    // the way; whatever the identification told the radio is undone here.
    gProgram.EndSignal = end.signal > 0 ? end.signal : 0;
    try {
      MakeRadioSafeAtEnd();
    } catch (const EndRequested&) {
    }
    code = end.signal > 0                     ? 128 + end.signal
           : end.signal == kEndedByTechnician ? 0
                                              : kSystemFailureExitCode;
  }
  Shutdown(saved);
  return code;
}
