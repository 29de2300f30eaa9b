// One line per subsystem's reset.
#include "core/program_reset.h"

#include "alignment/alignment_block.h"
#include "base/build_constants.h"
#include "files/model_identity.h"
#include "core/program.h"
#include "errors/critical_error.h"
#include "files/block_archive.h"
#include "files/configuration.h"
#include "files/data_file_location.h"
#include "files/model_definitions.h"
#include "files/model_info.h"
#include "help/help_viewer.h"
#include "help/printing.h"
#include "instrument/instrument_guard.h"
#include "instrument/instrument_settings.h"
#include "radiolink/bus_packet.h"
#include "radiolink/identification.h"
#include "radiolink/link_cancel.h"
#include "radiolink/radio_guard.h"
#include "radiolink/radio_link_state.h"
#include "radiolink/radio_readout.h"
#include "radiolink/radio_screen_visit.h"
#include "radiolink/serial_driver.h"
#include "record/service_record.h"
#include "screen/color_scheme.h"
#include "screen/keyboard.h"
#include "screen/text_screen.h"
#include "ui/field_table.h"
#include "ui/level_bar.h"
#include "ui/menu_bars.h"
#include "ui/popups.h"
#include "ui/status_prompt.h"

// Calls each subsystem's own reset in turn. A module that gains program-wide state needs its reset
// called from here as well, or a test would start with what the run before it left behind.
void ResetProgramState() {
  ResetColorState();
  ResetConfigurationState();
  ResetDataFileLocation();
  ResetArchiveState();
  ResetModelState();
  ResetModelDefinitionState();
  ResetTextScreenState();
  ResetKeyboardState();
  ResetCriticalErrorState();
  ResetMessageLineState();
  ResetMenuBarState();
  ResetPopupState();
  ResetSerialDriverState();
  ResetPacketLayerState();
  ResetLinkCancelState();
  ResetRadioLinkState();
  ResetIdentificationState();
  ResetRadioReadoutState();
  ResetRadioScreenVisitState();
  ResetRadioGuardState();
  ResetFieldEditState();
  ResetLevelBarState();
  ResetHelpViewerState();
  ResetPrintState();
  ResetAlignmentState();
  ResetServiceRecordState();
  ResetInstrumentSettings();
  ResetTestSetGuard();
  // Assigning a fresh ProgramState frees the three work buffers, empties ShopRecordServer and puts
  // CodeplugState back to 1 and EndSignal to 0. A raw pointer into one of the buffers dangles from
  // here on, and the buffers are null until they are allocated again.
  gProgram = ProgramState{};
  // The identity is set from the build's constants, after the resets above, so none of them can
  // undo it.
  SetBuildIdentity(kBuildConstants.buildVariant, kBuildConstants.versionCode);
}
