// vxlink: the radio link from the command line. It identifies a radio, reads
// and dumps its memory and shows the packets; it writes to a radio's memory
// only to restore a block the program archived. Errors are one line on
// standard error and a non-zero exit code: 1 the radio link failed, 2 a
// usage or device error, 3 the output or archive file, 4 an archive refused
// for this radio.
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/package_version.h"
#include "base/build_constants.h"
#include "configured_folder.h"
#include "files/configuration.h"
#include "files/data_file_location.h"
#include "files/texts.h"
#include "platform/file_replace.h"
#include "platform/posix/line_platform.h"
#include "base/terminal_text.h"
#include "link_reports.h"
#include "link_session.h"
#include "platform/posix/serial_device_list.h"
#include "platform/posix/termios_serial_ports.h"
#include "radiolink/radio_memory_map.h"
#include "record_commands.h"
#include "align_command.h"
#include "restore_command.h"
#include "stderr_reporter.h"
#include "usage_text.h"

namespace {

// The code 4 from the header comment has no constant here: main returns what RunRestore gives it
// unchanged, as it does for the record and align commands.
constexpr int kExitLink = 1, kExitUsage = 2, kExitFile = 3;

// Prints the line and hands the code back, so a caller can report and leave in one statement, as
// in `return Fail(kExitUsage, ...)`.
int Fail(int code, const std::string& line) {
  std::fprintf(stderr, "vxlink: %s\n", TerminalText(line).c_str());
  return code;
}

// Base is only the default. With base 10 a 0x prefix switches to hexadecimal, so a count of "20"
// is 20 and "0x20" is 32, while with base 16 both "20" and "0x20" mean 32. The whole text must be
// digits: a sign, a blank, trailing letters or a number too large for unsigned long gives false.
// After false, value is not to be used, since "12x" has already stored 12.
bool ParseNumber(std::string_view text, int base, unsigned long& value) {
  if (base == 16 && (text.starts_with("0x") || text.starts_with("0X"))) text.remove_prefix(2);
  if (base == 10 && (text.starts_with("0x") || text.starts_with("0X"))) {
    text.remove_prefix(2);
    base = 16;
  }
  // A bare "0x" is empty once its prefix is removed and is refused here.
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return ec == std::errc() && end == text.data() + text.size();
}

// Accepts a number above 0 and up to 10, 10 itself included, with nothing after it.
// std::from_chars ignores the locale, so the decimal sign is a point in every language. It also
// reads "nan" and "inf", which the range test turns away because NaN fails every comparison.
bool ParseKhz(const std::string& text, double& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size() && value > 0 && value <= 10;
}

// Needs no radio session. Finding no device is an answer and not an error, so this returns 0 on
// each path.
int ListPorts() {
  const auto devices = ListSerialDevices();
  if (devices.empty()) {
    std::printf("%s\n", SayUtf8(TextId::vxlink_no_serial_devices).c_str());
    return 0;
  }
  // Holds the USB adapters only, though every device is printed. Its size picks the closing line:
  // one adapter is named as the likely device, none gets a hint, and several are just counted.
  std::vector<std::string> adapters;
  for (const SerialDeviceInfo& d : devices) {
    const bool adapter = IsUsbSerialAdapter(d);
    if (adapter) adapters.push_back(LastingDeviceName(d));
    std::printf("%s%s%s%s\n", PrintableText(d.path).c_str(), d.driver.empty() ? "" : "  ",
                PrintableText(d.driver).c_str(), adapter ? SayUtf8(TextId::vxlink_usb_adapter).c_str() : "");
    for (const std::string& name : d.stableNames) std::printf("    %s\n", PrintableText(name).c_str());
  }
  if (adapters.size() == 1) {
    std::printf("%s\n", SayUtf8(TextId::vxlink_box_likely_on, {{"device", PrintableText(adapters[0])}}).c_str());
  } else if (adapters.empty()) {
    std::printf("%s\n", SayUtf8(TextId::vxlink_no_usb_adapter).c_str());
  } else {
    std::printf("%s\n", SayUtf8(TextId::vxlink_several_adapters, {{"count", std::to_string(adapters.size())}}).c_str());
  }
  return 0;
}

std::string LocalTimeText() {
  const std::time_t now = std::time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  // The format yields 19 characters for a four-digit year, such as "2024-01-31 09:05:00", and the
  // closing null makes 20.
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// The second alignment block's length, by the identity's version and model bytes.
uint16_t SecondBlockLength(const std::vector<uint8_t>& identity) {
  // Identity must hold at least 14 bytes. Byte 13 is tested first and wins: above 0x10 the length
  // is 34 whatever byte 12 says. Otherwise 0x2B in byte 12 gives 31 and any other value 29. The
  // caller reads one byte more than this, for example 35 for 34.
  if (identity[13] > 0x10) return 34;
  return identity[12] == 0x2B ? 31 : 29;
}

// The words of the command line that are not options or option values: the first is the name, the
// rest are the arguments in the order given.
struct Command {
  std::string name;
  std::vector<std::string> args;
};

// Runs identify, read or dump in one link session. Main has already checked the name and
// arguments, so nothing is validated again. Every outcome is kept in result and none returns
// early, because the closing steps at the end must run after a failure too.
int RunOnRadio(const LinkOptions& options, const Command& command) {
  LinkGuard guard;
  auto owned = std::make_unique<TermiosSerialPorts>(options.device, "");
  // The reference is taken before the pointer is moved into the platform. The object itself stays
  // where it is, so ports remains usable as long as the platform owns it.
  TermiosSerialPorts& ports = *owned;
  guard.Watch(ports);
  SignalledLinePlatform platform(std::move(owned));
  // This registers the address of a local object, so it has to be withdrawn before the function
  // returns.
  SetPlatform(&platform);
  if (options.trace) StartPacketTrace(stderr);
  // A read left unmade for an end is no failure to tell.
  const auto failed = [&](BusStatus s) {
    return s == BusCancelled ? kExitLink : Fail(kExitLink, BusFailureText(s, options.device));
  };

  int result = 0;
  // An empty string from OpenLinkSession means the session is open. Otherwise the exit code
  // depends on the cause: a problem with the serial device counts as a usage or device error,
  // anything else as a link failure.
  if (const std::string error = OpenLinkSession(ports, options); !error.empty()) {
    result = Fail(ports.DeviceProblem(1).cause == SerialCause::None ? kExitLink : kExitUsage, error);
  } else if (command.name == "identify") {
    std::vector<uint8_t> identity;
    if (const BusStatus s = ReadRadioMemory(kRadioIdentityBlock, kRadioIdentityBlockSize + 1, identity); s != BusOk) {
      result = failed(s);
    } else {
      std::fputs(DescribeIdentity(identity).c_str(), stdout);
      std::fputs(DescribeModel(identity).c_str(), stdout);
    }
  } else if (command.name == "read") {
    unsigned long address = 0, count = 0;
    std::vector<uint8_t> bytes;
    // The results can be ignored because main accepted these same texts with the same bases. It
    // also limited the address to 0xFFFF, so the casts below lose nothing.
    ParseNumber(command.args[0], 16, address);
    ParseNumber(command.args[1], 10, count);
    const BusStatus s = ReadRadioMemory(static_cast<uint16_t>(address), count, bytes);
    // Printed before the status is looked at, so whatever bytes holds after a failed read is still
    // shown ahead of the error.
    std::fputs(HexDump(static_cast<uint16_t>(address), bytes).c_str(), stdout);
    if (s != BusOk) result = failed(s);
  } else {
    // The last branch is dump, as main lets no other name through. The order of the blocks
    // matters: they are indexed by position below, and the fourth has address 0 only until the
    // third has been read.
    std::vector<DumpedBlock> blocks = {{"identity", kRadioIdentityBlock, {}},
                                       {"low-port alignment", kRadioLowPortBlock, {}},
                                       {"band limits", kRadioBandVariantByte, {}},
                                       {"second alignment", 0, {}}};
    const size_t sizes[] = {kRadioIdentityBlockSize + 1u, kRadioLowPortBlockSize, kRadioBandLimitBlockSize + 1u};
    BusStatus s = BusOk;
    // Stops at the first failed read, and that status then skips the fourth block and the file.
    for (size_t i = 0; i < 3 && s == BusOk; ++i) s = ReadRadioMemory(blocks[i].address, sizes[i], blocks[i].bytes);
    if (s == BusOk) {
      const std::vector<uint8_t>& band = blocks[2].bytes;
      // The pointer lies inside the band block just read, so its offset is the difference of the
      // two addresses. The high byte comes first: 0x12 followed by 0x34 gives 0x1234.
      const size_t pointerAt = kRadioBatteryBlockPointer - kRadioBandVariantByte;
      blocks[3].address = static_cast<uint16_t>(band[pointerAt] << 8 | band[pointerAt + 1]);
      s = ReadRadioMemory(blocks[3].address, SecondBlockLength(blocks[0].bytes) + 1u, blocks[3].bytes);
    }
    if (s != BusOk) {
      result = failed(s);
    } else {
      // Reached only when all four blocks were read, so a link failure never gets as far as
      // replacing the file.
      const std::string& file = command.args[0];
      const std::string text = DumpText(options.device, LocalTimeText(), blocks);
      if (std::string why; !ReplaceFile(file, std::vector<uint8_t>(text.begin(), text.end()), why)) {
        result = Fail(kExitFile, SayUtf8(TextId::vxlink_cannot_write, {{"file", PrintableText(file)}, {"why", why}}));
      } else {
        // Must stay in the order of blocks, since both are indexed by the same i.
        const TextId names[] = {TextId::vxlink_block_identity, TextId::vxlink_block_low_port, TextId::vxlink_block_band,
                                TextId::vxlink_block_second};
        for (size_t i = 0; i < blocks.size(); ++i) {
          // A bad checksum is only reported: the file is already written and the exit code stays
          // 0.
          const TextId state = ChecksumGood(blocks[i]) ? TextId::vxlink_checksum_good : TextId::vxlink_checksum_bad;
          std::printf("%s %s\n", PaddedUtf8(SayUtf8(names[i]), 19).c_str(), SayUtf8(state).c_str());
        }
        std::printf("%s\n", SayUtf8(TextId::vxlink_written_to, {{"file", PrintableText(file)}}).c_str());
      }
    }
  }
  // The session is closed while the platform is still set, and the platform is unset before it
  // goes out of scope.
  CloseLinkSession(ports);
  SetPlatform(nullptr);
  guard.EndAsAsked(ports);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  UseDataFilesBesideTheProgram();
  // Set before the arguments are read, because the help text and the error messages in the loop
  // are already in the configured language.
  SetLanguage(static_cast<uint16_t>(ConfiguredLanguage()));
  InstallStderrReporter();
  LinkOptions options;
  Command command;
  bool forceSerial = false;
  RecordCommandOptions recordOptions;
  AlignOptions alignOptions;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Takes the next argument as it stands, even one that starts with a dash, and advances i so
    // the loop does not see it again. It returns false when the option is the last word.
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    if (arg == "--help" || arg == "-h") {
      std::fputs(UsageText().c_str(), stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("%s\n", VersionLine("vxlink").c_str());
      return 0;
    }
    if (arg == "--trace") {
      options.trace = true;
    } else if (arg == "--json") {
      // --json and --csv set the same field, so the later one on the line counts.
      recordOptions.format = ReportFormat::Json;
    } else if (arg == "--local") {
      recordOptions.local = true;
    } else if (arg == "--csv") {
      recordOptions.format = ReportFormat::Csv;
    } else if (arg == "--record") {
      if (!value(recordOptions.recordPath)) return Fail(kExitUsage, SayUtf8(TextId::vxlink_record_needs));
    } else if (arg == "--since") {
      if (!value(recordOptions.since)) return Fail(kExitUsage, SayUtf8(TextId::vxlink_date_needed, {{"option", "--since"}}));
    } else if (arg == "--until") {
      if (!value(recordOptions.until)) return Fail(kExitUsage, SayUtf8(TextId::vxlink_date_needed, {{"option", "--until"}}));
    } else if (arg == "--printer") {
      if (!value(recordOptions.printer)) return Fail(kExitUsage, SayUtf8(TextId::vxlink_printer_needs));
    } else if (arg == "--instrument") {
      if (!value(alignOptions.instrument)) return Fail(kExitUsage, SayUtf8(TextId::vxlink_instrument_needs));
    } else if (arg == "--plan") {
      if (!value(alignOptions.plan)) return Fail(kExitUsage, SayUtf8(TextId::vxlink_plan_needs));
    } else if (arg == "--gpib-port") {
      if (!value(alignOptions.gpibDevice)) return Fail(kExitUsage, SayUtf8(TextId::vxlink_device_needed, {{"option", "--gpib-port"}, {"device", "/dev/ttyUSB1"}}));
    } else if (arg == "--target" || arg == "--tolerance") {
      std::string text;
      double v = 0;
      if (!value(text) || !ParseKhz(text, v)) return Fail(kExitUsage, SayUtf8(TextId::vxlink_khz_needed, {{"option", std::string(arg)}}));
      (arg == "--target" ? alignOptions.target : alignOptions.tolerance) = v;
    } else if (arg == "--force-serial") {
      forceSerial = true;
    } else if (arg == "--port") {
      if (!value(options.device)) return Fail(kExitUsage, SayUtf8(TextId::vxlink_device_needed, {{"option", "--port"}, {"device", "/dev/ttyUSB0"}}));
    } else if (arg == "--speed") {
      std::string speed;
      // Only these two exact texts pass, so std::stoi below cannot throw and the value fits 16
      // bits.
      if (!value(speed) || (speed != "1200" && speed != "9600")) {
        return Fail(kExitUsage, SayUtf8(TextId::vxlink_speed));
      }
      options.speed = static_cast<uint16_t>(std::stoi(speed));
    } else if (arg.starts_with("-")) {
      // Has to follow all the known options. Since it catches every other word with a leading
      // dash, a command or its arguments cannot begin with one.
      return Fail(kExitUsage, SayUtf8(TextId::vxlink_unknown_option, {{"option", PrintableText(arg)}}));
    } else if (command.name.empty()) {
      command.name = arg;
    } else {
      command.args.emplace_back(arg);
    }
  }
  if (command.name.empty()) return Fail(kExitUsage, SayUtf8(TextId::vxlink_no_command));
  if (command.name == "ports") {
    return command.args.empty() ? ListPorts() : Fail(kExitUsage, SayUtf8(TextId::vxlink_no_arguments, {{"command", "ports"}}));
  }
  if (command.name == "history") return RunHistory(recordOptions, command.args);
  if (command.name == "report") return RunReport(recordOptions, command.args);
  if (command.name == "sync") return RunSync(recordOptions, command.args);
  if (command.name == "align" || command.name == "test") {
    // --record is parsed into recordOptions whatever the command, so align and test need it copied
    // over.
    alignOptions.recordPath = recordOptions.recordPath;
    if (command.name == "test") {
      if (!command.args.empty()) return Fail(kExitUsage, SayUtf8(TextId::vxlink_no_arguments, {{"command", "test"}}));
    } else if (command.args.size() != 1 || (command.args[0] != "low-port" && command.args[0] != "rssi" &&
                                            command.args[0] != "battery" && command.args[0] != "all")) {
      return Fail(kExitUsage, SayUtf8(TextId::vxlink_align_needs));
    } else {
      alignOptions.what = command.args[0];
    }
    return RunAlign(options, alignOptions);
  }
  // The remaining commands are checked here, before the serial device is opened, so a mistyped
  // command line ends without touching the radio.
  if (command.name == "identify") {
    if (!command.args.empty()) return Fail(kExitUsage, SayUtf8(TextId::vxlink_no_arguments, {{"command", "identify"}}));
  } else if (command.name == "read") {
    unsigned long address = 0, count = 0;
    if (command.args.size() != 2) return Fail(kExitUsage, SayUtf8(TextId::vxlink_read_needs));
    const std::string addressText = PrintableText(command.args[0]), countText = PrintableText(command.args[1]);
    if (!ParseNumber(command.args[0], 16, address) || address > 0xFFFF) {
      return Fail(kExitUsage, SayUtf8(TextId::vxlink_bad_address, {{"address", addressText}}));
    }
    if (!ParseNumber(command.args[1], 10, count)) {
      return Fail(kExitUsage, SayUtf8(TextId::vxlink_bad_count, {{"count", countText}}));
    }
    if (count == 0) return Fail(kExitUsage, SayUtf8(TextId::vxlink_count_zero));
    if (address + count > 0x10000) {
      return Fail(kExitUsage, SayUtf8(TextId::vxlink_past_end, {{"count", countText}, {"address", addressText}}));
    }
  } else if (command.name == "dump") {
    if (command.args.size() != 1) return Fail(kExitUsage, SayUtf8(TextId::vxlink_dump_needs));
  } else if (command.name == "restore") {
    if (command.args.size() != 1) return Fail(kExitUsage, SayUtf8(TextId::vxlink_restore_needs));
    return RunRestore(options, command.args[0], forceSerial, recordOptions.recordPath);
  } else {
    // An unknown name must end here, because RunOnRadio would treat it as a dump.
    return Fail(kExitUsage, SayUtf8(TextId::vxlink_unknown_command, {{"command", PrintableText(command.name)}}));
  }
  return RunOnRadio(options, command);
}
