#include "restore_command.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "link_reports.h"
#include "platform/posix/line_platform.h"
#include "platform/posix/termios_serial_ports.h"
#include "platform/regular_file.h"
#include "radioinfo/archive_restore.h"

namespace {

constexpr int kExitLink = 1, kExitUsage = 2, kExitFile = 3, kExitRefused = 4;

int Fail(int code, const std::string& line) {
  std::fprintf(stderr, "vxlink: %s\n", line.c_str());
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

}  // namespace

int RunRestore(const LinkOptions& options, const std::string& file, bool forceSerial) {
  std::vector<uint8_t> bytes;
  std::string unreadable;
  // No archive is larger than its header, the largest block and its checksum.
  if (!ReadRegularFile(file, kArchiveHeaderSize + kArchiveMaxBlock + 1, bytes, unreadable)) {
    return Fail(kExitFile, "cannot read " + PrintableText(file) + ": " + unreadable + ".");
  }
  BlockArchive archive;
  std::string why;
  if (!CheckBlockArchive(bytes, archive, why)) {
    return Fail(kExitFile, PrintableText(file) + " cannot be restored: " + why + ".");
  }

  auto owned = std::make_unique<TermiosSerialPorts>(options.device, "");
  TermiosSerialPorts& ports = *owned;
  LinePlatform platform(std::move(owned));
  SetPlatform(&platform);
  if (options.trace) StartPacketTrace(stderr);

  int result = 0;
  if (const std::string error = OpenLinkSession(ports, options); !error.empty()) {
    result = Fail(ports.DeviceError(1).empty() ? kExitLink : kExitUsage, error);
  } else {
    const RestoreReport report = RestoreArchivedBlock(archive, forceSerial);
    if (!report.keptFile.empty()) {
      std::printf("What the radio held is kept in %s.\n", PrintableText(report.keptFile).c_str());
    }
    result = ExitCodeOf(report.outcome);
    if (result == 0) {
      std::printf("%s: %s.\n", PrintableText(options.device).c_str(), report.text.c_str());
    } else {
      std::string line = PrintableText(options.device) + ": " + report.text + ".";
      if (report.status != BusOk) line += " " + BusFailureText(report.status, options.device);
      Fail(result, line);
    }
  }
  CloseLinkSession(ports);
  SetPlatform(nullptr);
  return result;
}
