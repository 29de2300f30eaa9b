/*
 * Runs a bench test or an automatic alignment of a radio from the command line and turns the
 * outcome into an exit code. RunAlign first gathers the plan, the instrument definitions and the
 * address, then opens and identifies the test set, and only then opens the line to the radio and
 * identifies that. The variable result carries the exit code through these stages, each of which
 * runs only while it is still 0. During the run PrintingObserver passes results to stdout and
 * stages to stderr.
 */
#include "align_command.h"

#include <cstdio>
#include <memory>

#include "align_lines.h"
#include "alignment/auto_alignment.h"
#include "base/builds.h"
#include "base/build_constants.h"
#include "instrument/instrument_address.h"
#include "instrument/instrument_definition.h"
#include "instrument/instrument_session.h"
#include "instrument/instrument_settings.h"
#include "instrument/test_plan.h"
#include "link_reports.h"
#include "platform/posix/line_platform.h"
#include "platform/posix/termios_serial_ports.h"
#include "radiolink/identification.h"
#include "radiolink/radio_readout.h"
#include "record/service_record.h"
#include "screen/keyboard.h"
#include "ui/instrument_words.h"
#include "record_commands.h"
#include "files/model_identity.h"
#include "files/model_info.h"
#include "files/texts.h"

namespace {

// 1 means the link to the radio failed or it was not identified, 2 that the plan, settings,
// address or a device could not be used, and 5 that the test set was not identified or a test or
// alignment did not pass.
constexpr int kExitLink = 1, kExitUsage = 2, kExitFail = 5;
constexpr int kConnectTimeoutMs = 3000;

int Fail(int code, const std::string& line) {
  std::fprintf(stderr, "vxlink: %s\n", line.c_str());
  return code;
}

// Adds no newline, so callers bring their own; the flush makes each result appear at once even
// when stdout is a pipe.
void Print(const std::string& lines) {
  std::fputs(lines.c_str(), stdout);
  std::fflush(stdout);
}

// Keeps a reference to the session to read its problem when a row finishes, so the session must
// outlive the observer.
class PrintingObserver : public AlignmentObserver {
 public:
  explicit PrintingObserver(const InstrumentSession& session) : session_(session) {}
  void Measured(const AlignProgress& p) override { Print(MeasuredLine(p) + "\n"); }
  void Stage(const std::string& text) override { std::fprintf(stderr, "vxlink: %s\n", StageLine(text).c_str()); }
  // The leading :: is needed because this member hides the free function of the same name.
  void BenchLine(const BenchTestLine& line) override { Print(::BenchLine(line) + "\n"); }
  bool StopRequested() override { return EndingProgram(); }
  void Finished(AlignKind kind, const AlignmentRow& row) override {
    Print(FinishedLines(kind, row, session_.Problem()));
  }

 private:
  const InstrumentSession& session_;
};

// Any word not listed means LowPort. An empty one does not get here, as RunAlign then runs the
// bench test.
AlignWhat WhatOf(const std::string& what) {
  if (what == "rssi") return AlignWhat::Rssi;
  if (what == "battery") return AlignWhat::Battery;
  if (what == "all") return AlignWhat::All;
  return AlignWhat::LowPort;
}

// The model's plan, the file given, or the defaults when the target and
// tolerance are given; false with the line to tell.
bool ChoosePlan(const AlignOptions& o, TestPlan& plan, std::string& why) {
  const BuildRow* build = BuildWithVariant(kBuildConstants.buildVariant);
  const std::string model = build ? build->model : AllBuilds()[0].model;
  const std::string path = o.plan.empty() ? TestPlanPath(model) : o.plan;
  TomlProblem unreadable;
  if (!LoadTestPlan(path, plan, unreadable)) {
    // A plan that fails to load is forgiven only when no file was named and both target and
    // tolerance were given; a target alone still ends in false.
    if (!o.plan.empty() || !o.target || !o.tolerance) {
      const std::string sentence = TomlProblemSentence(unreadable);
      why = o.plan.empty() ? SayUtf8(TextId::vxlink_align_no_plan, {{"error", sentence}}) : sentence;
      return false;
    }
    plan = TestPlan{};
    std::printf("%s\n", SayUtf8(TextId::vxlink_align_default_plan, {{"model", model}}).c_str());
  }
  // Applied after loading, so the command line overrides the file's low-port values.
  if (o.target) plan.lowPort.targetKhz = *o.target;
  if (o.tolerance) plan.lowPort.toleranceKhz = *o.tolerance;
  return true;
}

}  // namespace

int RunAlign(const LinkOptions& link, const AlignOptions& o) {
  // First, while nothing is open: what leaves the radio safe however
  // vxlink ends (SIGKILL too). An end signal asks the alignment to end, so
  // that it puts the radio back as found, de-keyed, and the generator off.
  LinkGuard guard;
  auto owned = std::make_unique<TermiosSerialPorts>(link.device, o.gpibDevice);
  // Taken before the move below: moving the unique_ptr leaves the object where it is, so the
  // reference holds while the platform owns it.
  TermiosSerialPorts& ports = *owned;
  guard.Watch(ports);
  SignalledLinePlatform platform(std::move(owned));
  // The installed pointer is to a local, so both ways out of this function have to clear it.
  SetPlatform(&platform);
  if (link.trace) StartPacketTrace(stderr);
  // The build's model, as the program knows it at start: its data files' names.
  SetBuildIdentity(kBuildConstants.buildVariant, kBuildConstants.versionCode);
  TestPlan plan;
  std::vector<InstrumentDefinition> definitions;
  std::string why;
  std::string addressText = o.instrument;
  TomlProblem unusable;
  // Unreadable settings are only reported, since an address on the command line can still serve.
  if (!LoadInstrumentSettings(unusable)) std::fprintf(stderr, "vxlink: %s\n", TomlProblemSentence(unusable).c_str());
  if (addressText.empty()) addressText = gInstrumentSettings.address;
  InstrumentAddress address;
  AddressFault addressFault = AddressFault::None;
  int result = 0;
  std::unique_ptr<InstrumentLink> instrument;
  if (!ChoosePlan(o, plan, why)) {
    result = Fail(kExitUsage, why);
  } else if (!LoadInstrumentDefinitions(InstrumentDefinitionsPath(), definitions, unusable)) {
    result = Fail(kExitUsage, TomlProblemSentence(unusable));
  } else if (addressText.empty()) {
    result = Fail(kExitUsage, SayUtf8(TextId::vxlink_align_no_test_set));
  } else if (!ParseInstrumentAddress(addressText, address, addressFault)) {
    result = Fail(kExitUsage, SayUtf8(TextId::vxlink_align_bad_address,
                                      {{"address", PrintableText(addressText)}, {"error", AddressFaultSentence(addressFault)}}));
  } else if (address.transport == InstrumentTransport::SerialGpib && (address.com != 2 || o.gpibDevice.empty())) {
    // A serial GPIB address must name COM 2 and needs a GPIB device, the second one given to
    // TermiosSerialPorts above.
    result = Fail(kExitUsage, SayUtf8(TextId::vxlink_align_gpib_port));
  } else if (!(instrument = OpenInstrumentLink(address, ports, kConnectTimeoutMs))) {
    result = Fail(kExitUsage, LinkOpenSentence(address));
  }
  if (result != 0) {
    ports.Release();
    SetPlatform(nullptr);
    return result;
  }
  InstrumentSession session(*instrument, plan.lowPort.commandTimeoutMs);
  if (!session.Identify(definitions)) {
    result = Fail(kExitFail, TestSetFailedLine(InstrumentProblemSentence(session.Problem())));
  } else {
    std::printf("%s\n",
                TestSetLine(session.Identity(), session.Definition()->name, gInstrumentSettings.calibrationDue).c_str());
  }
  if (result == 0) {
    if (const std::string error = OpenLinkSession(ports, link); !error.empty()) {
      // With no fault recorded for the device on port 1 the exit code is 1; otherwise the device
      // itself is the trouble and it is 2.
      result = Fail(ports.DeviceProblem(1).cause == SerialCause::None ? kExitLink : kExitUsage, error);
    }
  }
  if (result == 0) {
    SetServiceRecordPath(o.recordPath.empty() ? DefaultRecordPath() : o.recordPath);
    if (!IdentifiedToGoOn(IdentifyRadio())) {
      result = Fail(kExitLink, SayUtf8(TextId::vxlink_align_not_identified));
    }
  }
  if (result == 0) {
    std::printf("%s\n", RadioLine(PrintableText(gModel.ModelNumberText.str()),
                                   PrintableText(gRadioReadout.RadioSerialText.str())).c_str());
    PrintingObserver observer(session);
    if (o.what.empty()) {
      const BenchTestResult test = RunBenchTest(session, plan, gInstrumentSettings.calibrationDue, observer);
      Print(BenchTestLastLine(test, session.Problem()) + "\n");
      if (!test.passed) result = kExitFail;
    } else {
      bool passed = true;
      for (const AlignmentRow& row :
           AutoAlign(session, plan, WhatOf(o.what), gInstrumentSettings.calibrationDue, observer)) {
        // One failed row is enough: true, false, true ends in exit code 5.
        passed = passed && row.passed;
      }
      if (!passed) result = kExitFail;
    }
    RecordVisitEnd();
  }
  // Reached also when the test set or the radio failed, so the closing steps must cope with a link
  // session that did not open.
  CloseLinkSession(ports);
  SetPlatform(nullptr);
  guard.EndAsAsked(ports);
  return result;
}
