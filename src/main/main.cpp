// The vx27 / vx29 entry point: binds the platform to this machine as the
// command line says, then runs the program.
#include <array>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "base/builds.h"
#include "base/package_version.h"
#include "base/build_constants.h"
#include "base/terminal_text.h"
#include "files/model_identity.h"
#include "core/program.h"
#include "errors/critical_error.h"
#include "files/data_file_location.h"
#include "files/guardian_words.h"
#include "files/serial_words.h"
#include "files/texts.h"
#include "platform/platform.h"
#include "platform/posix/guardian_process.h"
#include "platform/posix/posix_platform.h"
#include "platform/posix/posix_printer.h"
#include "platform/posix/terminal_signals.h"
#include "platform/posix/termios_serial_ports.h"
#include "radio_rescue.h"

namespace {

// The port names hold unless an option replaces them; printer stays empty when none is given and
// is handed on like that.
struct Options {
  std::string com1 = "/dev/ttyS0";
  std::string com2 = "/dev/ttyS1";
  std::string printer;
};

void PrintUsage(FILE* to) {
  // The arguments must keep the order of the three %s: the program name twice, then the data
  // directory.
  std::fprintf(to,
               "Usage: %s [OPTION]...\n"
               "Service tool for %s radios: alignment and radio information over the LBX box.\n\n"
               "  --com1 DEVICE    serial device used as COM1 (default /dev/ttyS0)\n"
               "  --com2 DEVICE    serial device used as COM2 (default /dev/ttyS1)\n"
               "  --printer PATH   printer device (e.g. /dev/usb/lp0) or file to append printing to\n"
               "                   (default: the print file in the current directory)\n"
               "  --help           show this help and exit\n"
               "  --version        show the version and exit\n\n"
               "The configuration is read and written in the current directory; the model definition\n"
               "and help files are read from the current directory, or else from %s.\n",
               kBuildConstants.programName, kBuildConstants.programName, InstalledDataDirectory().c_str());
}

// 0 to run, otherwise the exit code to end with at once.
int ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Moves i on to the value, so the loop continues with the option after it. The value is taken
    // as it stands: in "--com1 --help" the device is "--help". Only an option that comes last
    // lacks one.
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s: option %s needs a value; try --help\n", kBuildConstants.programName,
                     TerminalText(arg).c_str());
        return false;
      }
      into = argv[++i];
      return true;
    };
    if (arg == "--help") {
      PrintUsage(stdout);
      // Negative means finished without error, which main turns into exit code 0.
      return -1;
    }
    if (arg == "--version") {
      // Set before the version line is put together, because that line is read from gIdentity.
      SetBuildIdentity(kBuildConstants.buildVariant, kBuildConstants.versionCode);
      std::printf("%s\n", VersionLine(std::string(kBuildConstants.programName) + " VERSION " + gIdentity.VersionText.str() +
                                       ", " + gIdentity.BuildDate.str())
                               .c_str());
      return -1;
    }
    if (arg == "--com1" || arg == "--com2" || arg == "--printer") {
      // The field is chosen by reference and written directly, so an option given twice keeps its
      // last value.
      if (!value(arg == "--com1" ? options.com1 : arg == "--com2" ? options.com2 : options.printer)) return 2;
      continue;
    }
    std::fprintf(stderr, "%s: unknown option '%s'; try --help\n", kBuildConstants.programName,
                 TerminalText(arg).c_str());
    return 2;
  }
  return 0;
}

// A variant that is not in the table of builds still gets a name, "VX", for the printer.
std::string ModelName() {
  const BuildRow* build = BuildWithVariant(kBuildConstants.buildVariant);
  return build != nullptr ? build->model : "VX";
}

}  // namespace

int main(int argc, char** argv) {
  // Comes before the options are parsed, so it is already in effect when --help prints the data
  // directory.
  UseDataFilesBesideTheProgram();
  Options options;
  const int parsed = ParseOptions(argc, argv, options);
  // Help or version (-1) ends with 0, a bad option ends with 2, and 0 carries on.
  if (parsed != 0) return parsed < 0 ? 0 : parsed;

  // First of all, while nothing is open yet: the guardian that leaves the
  // radio safe however this process ends.
  GuardianProcess guardian;
  GuardianProblem guardianProblem;
  // A guardian that does not start is reported but does not stop the program; it is then left
  // unconnected below.
  const bool guarded = guardian.Start(RescueRadio, &guardianProblem);
  if (!guarded) {
    std::fprintf(stderr, "%s: %s\n", kBuildConstants.programName, GuardianProblemSentence(guardianProblem).c_str());
  }

  // Declared after the guardian and so destroyed before it, which keeps the guardian alive while
  // the ports still hold its address.
  PosixPlatform platform;
  auto serial = std::make_unique<TermiosSerialPorts>(options.com1, options.com2);
  // Taken before the move below, which leaves serial null. The ports are used again after
  // Shutdown, so the platform must still own them then.
  TermiosSerialPorts& ports = *serial;
  if (guarded) {
    ports.SetDeviceWatch(&guardian);
    SetGuardian(&guardian);
  }
  platform.SetSerial(std::move(serial));
  platform.SetPrinter(std::make_unique<PosixPrinter>(options.printer, ModelName()));
  // The words are put together at each call, so the middle one tells the size passed in at that
  // moment.
  platform.SetTooSmallWords([](int cols, int rows) {
    return std::array<std::string, 3>{
        std::string(Say(TextId::window_too_small_ask)),
        SayWith(TextId::window_too_small_now, {{"cols", std::to_string(cols)}, {"rows", std::to_string(rows)}}),
        std::string(Say(TextId::window_too_small_end))};
  });
  std::string error;
  // The serial ports, printer and words are all in place before the start, and the platform is
  // made known to the program only once it has succeeded.
  if (!platform.Start(&error)) {
    std::fprintf(stderr, "%s: %s\n", kBuildConstants.programName, error.c_str());
    return 1;
  }
  SetPlatform(&platform);
  const int code = RunProgram();
  platform.Shutdown();
  // A serial device that could not be used is told once more on the plain
  // terminal, where it stays readable.
  for (int com = 1; com <= 2; ++com) {
    // An empty text means that port has nothing to report.
    const std::string why = SerialProblemLine(com, ports.DeviceProblem(com));
    if (!why.empty()) std::fprintf(stderr, "%s: %s\n", kBuildConstants.programName, why.c_str());
  }
  if (const std::string failure = SystemFailureText(); !failure.empty()) std::fprintf(stderr, "%s\n", failure.c_str());
  if (gProgram.EndSignal != 0) {
    // Ended as the signal asked, now that the radio and the terminal are safe.
    ports.Release();
    // Ending by a signal runs no destructors, so the ports have to be released by hand first.
    // Without a signal the exit code is the one RunProgram gave.
    EndBySignal(gProgram.EndSignal);
  }
  return code;
}
