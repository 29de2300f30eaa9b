#include "restore_command.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "configured_folder.h"
#include "files/archive_words.h"
#include "files/configuration.h"
#include "files/texts.h"
#include "base/terminal_text.h"
#include "link_reports.h"
#include "platform/posix/line_platform.h"
#include "platform/posix/termios_serial_ports.h"
#include "platform/regular_file.h"
#include "radioinfo/archive_restore.h"
#include "radiolink/radio_memory_map.h"
#include "radiolink/radio_screen_visit.h"
#include "record/record_report.h"
#include "record/service_record.h"
#include "record_commands.h"

namespace {

constexpr int kExitLink = 1, kExitUsage = 2, kExitFile = 3, kExitRefused = 4;

int Fail(int code, const std::string& line) {
  std::fprintf(stderr, "vxlink: %s\n", TerminalText(line).c_str());
  return code;
}

int ExitCodeOf(RestoreOutcome outcome) {
  switch (outcome) {
    case RestoreOutcome::Restored:
    case RestoreOutcome::AlreadyThere: return 0;
    case RestoreOutcome::Refused: return kExitRefused;
    case RestoreOutcome::NotKept: return kExitFile;
    case RestoreOutcome::LinkFailed:
    case RestoreOutcome::NotVerified: return kExitLink;
  }
  return kExitLink;
}

// A visit for the radio on the line; writes an earlier visit left unfinished
// are told on standard error (a record that cannot be kept is told by the
// reporter, with its whole reason).
void BeginVisit(const std::string& recordPath) {
  SetServiceRecordPath(recordPath.empty() ? DefaultRecordPath() : recordPath);
  std::vector<uint8_t> identity;
  if (ReadRadioMemory(kRadioIdentityBlock, kRadioIdentityBlockSize, identity) != BusOk) return;
  RecordIdentityBlock(kRadioIdentityBlock, identity);
  for (const WriteRow& w : BeginRecordVisit()) {
    char address[8];
    std::snprintf(address, sizeof address, "%04X", w.address);
    Fail(0, w.archive.empty() ? SayUtf8(TextId::vxlink_unfinished_write, {{"address", address}, {"at", PrintableText(w.at)}})
                              : SayUtf8(TextId::vxlink_unfinished_write_kept,
                                        {{"address", address}, {"at", PrintableText(w.at)}, {"file", PrintableText(w.archive)}}));
  }
}

}  // namespace

int RunRestore(const LinkOptions& options, const std::string& file, bool forceSerial, const std::string& recordPath) {
  std::vector<uint8_t> bytes;
  std::string unreadable;
  // No archive is larger than its header, the largest block and its checksum.
  if (!ReadRegularFile(file, kArchiveHeaderSize + kArchiveMaxBlock + 1, bytes, unreadable)) {
    return Fail(kExitFile, SayUtf8(TextId::vxlink_cannot_read_file, {{"file", PrintableText(file)}, {"why", unreadable}}));
  }
  BlockArchive archive;
  ArchiveProblem why;
  if (!CheckBlockArchive(bytes, archive, why)) {
    return Fail(kExitFile, SayUtf8(TextId::vxlink_cannot_be_restored,
                                   {{"file", PrintableText(file)}, {"why", ArchiveProblemSentence(why)}}));
  }

  // An end request lets the write in progress finish whole and verified.
  LinkGuard guard;
  auto owned = std::make_unique<TermiosSerialPorts>(options.device, "");
  TermiosSerialPorts& ports = *owned;
  guard.Watch(ports);
  SignalledLinePlatform platform(std::move(owned));
  SetPlatform(&platform);
  if (options.trace) StartPacketTrace(stderr);

  int result = 0;
  if (const std::string error = OpenLinkSession(ports, options); !error.empty()) {
    result = Fail(ports.DeviceProblem(1).cause == SerialCause::None ? kExitLink : kExitUsage, error);
  } else {
    // Once asked to end, the write in progress still finishes: the block's
    // chunks, its checksum byte and the read back, at the line's speed.
    const int n = static_cast<int>(archive.block.size());
    platform.SetEndAllowanceMs(LinkAllowanceMs((n + 15) / 16 + 1 + (n + 16) / 16, 2 * (n + 1)));
    BeginVisit(recordPath);
    // What the radio holds is kept where the program keeps its archives.
    SetArchiveFolder(ConfiguredArchiveFolder());
    const RestoreReport report = RestoreArchivedBlock(archive, forceSerial);
    RecordRestore(file, archive, report.text);
    RecordVisitEnd();
    if (!report.keptFile.empty()) {
      std::printf("%s\n", SayUtf8(TextId::vxlink_held_kept_in, {{"file", PrintableText(report.keptFile)}}).c_str());
    }
    result = ExitCodeOf(report.outcome);
    if (result == 0) {
      std::printf("%s: %s.\n", PrintableText(options.device).c_str(), report.shown.c_str());
    } else {
      std::string line = PrintableText(options.device) + ": " + report.shown + ".";
      if (report.status != BusOk) line += " " + BusFailureText(report.status, options.device);
      Fail(result, line);
    }
  }
  CloseLinkSession(ports);
  SetPlatform(nullptr);
  guard.EndAsAsked(ports);
  return result;
}
