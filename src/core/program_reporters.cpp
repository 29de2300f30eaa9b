/*
 * Points the radio link and the service record at one shared reporter, which also marks codeplug
 * changes as no longer pending when an identification begins.
 */
#include "core/program_reporters.h"

#include "core/program.h"
#include "files/model_definitions.h"
#include "radiolink/link_reporter.h"
#include "record/record_reporter.h"
#include "ui/screen_reporters.h"

namespace {

class ProgramReporter final : public ScreenReporter {
 public:
  void IdentificationBegun() override { gProgram.CodeplugState = 1; }
};

ProgramReporter gReporter;

}  // namespace

void InstallProgramReporters() {
  SetLinkReporter(&gReporter);
  SetRecordReporter(&gReporter);
  SetInsertDiskHook(AskForDataDisk);
}
