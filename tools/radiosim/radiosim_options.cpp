/*
 * Turns radiosim's command line into a RadiosimOptions and builds the help text that describes it.
 * The parser walks the words once, left to right, storing each option in the caller's struct as it
 * goes, and hands faults, blocks, pointers and bench options to parsers of their own. The first
 * bad word ends the walk with a one-line reason in error. Defaults come from the initialisers in
 * RadiosimOptions, so a new option needs an initialiser, a branch in the parser and a line in the
 * help text.
 */
#include "radiosim_options.h"

#include <cstdlib>
#include <string>
#include <string_view>

// The text is assembled on the first call, since parts of it come from function calls, and is kept
// in a static string. The returned pointer therefore stays good until the program exits, and the
// caller must not free it.
const char* RadiosimUsage() {
  // The default model shown is the first row of AllBuilds(), while the one used is the initialiser
  // of RadiosimOptions::model, so a change to the order of the builds concerns both.
  static const std::string usage = std::string("Usage: radiosim [OPTION]...\n"
         "Serves a simulated radio of one of the builds (" + ProgramNames(", ") + "), with its interface box,\n"
         "on a pseudo-terminal.\n"
         "The first line of output is the terminal's device path; give it to the service tool\n"
         "(vx27 --com1 PATH). Runs until interrupted (Ctrl-C) or terminated.\n"
         "\n"
         "  --model NAME          the radio, by its program's name: " + ProgramNames("|") + " (default " +
         AllBuilds()[0].program + ")\n"
         "  --blank-serial        a radio without a serial number (ten spaces)\n"
         "  --memory FILE         keep the radio's 64 KiB memory in FILE: loaded when it exists,\n"
         "                        written after every change and at exit\n"
         "  --link PATH           make PATH a symbolic link to the terminal (a device path\n"
         "                        that stays the same when the line comes back; SIGUSR2)\n"
         "  --faults-file FILE    on SIGRTMIN+1, make the faults FILE lists, one a line, with\n"
         "                        their requests counted from the next one (1 = the next);\n"
         "                        a line \"clear\" drops the faults made before\n"
         "  --others-from N       number the radios SIGUSR1 and SIGUSR2 put on the line from\n"
         "                        N on (default 1), so that a driver that starts radiosim\n"
         "                        again never sees a serial number twice\n"
         "  --pace                deliver echoes and replies at the line's own speed\n"
         "                        (10 bits a character), for realistic timing\n"
         "  --reply-delay MS      the radio's turnaround before it replies (default 1)\n"
         "  --adapter-latency MS  a slow serial adapter: every character, echoes included,\n"
         "                        reaches the PC MS milliseconds late (default 0)\n"
         "  --fault FAULT         make a fault; may be given more than once\n"
         "  --apart BLOCK         the block's checksum byte does not match it, as after a\n"
         "                        programming cut short; BLOCK is identity, low-port,\n"
         "                        band-limits or second-alignment; may be repeated\n"
         "  --pointer NAME=HEX    the pointer word NAME holds HEX (e.g. scratch=B600);\n"
         "                        NAME is control (FF95), slot, scratch, modulation or\n"
         "                        signal (in the control block), aux (B68B) or second\n"
         "                        (B691); may be repeated\n"
         "  --verbose             log every request the radio hears on standard error\n" +
         std::string(BenchUsage()) +
         "  --help, --version\n"
         "\n"
         "FAULT is KIND[:FIRST[:COUNT]][@POS]: hit COUNT requests (default 1, 0 = all)\n"
         "from request FIRST on (default 1). Requests are counted from 1 as the PC starts\n"
         "them, retries included. POS is the character of the frame (0 = lead byte).\n"
         "  corrupt        a reply character arrives changed (default POS 1)\n"
         "  parity         a reply character has a parity error (default POS 1)\n"
         "  framing        a reply character has a framing error (default POS 1)\n"
         "  truncate       the reply stops after POS characters (default 6)\n"
         "  nak            the radio refuses the request\n"
         "  noreply        the radio ignores the request\n"
         "  drop-echo      the interface box loses the echo of character POS (default 0)\n"
         "  corrupt-echo   the echo of character POS arrives changed\n"
         "  parity-echo    the echo of character POS has a parity error\n"
         "  busy           another talker keeps the bus busy, once the request before\n"
         "                 FIRST is answered; COUNT is how long in ms (default 0 = for ever)\n"
         "  dead           the radio is dead for COUNT requests, then comes back as after\n"
         "                 power-on (1200 bits per second)\n"
         "  short          the reply carries only POS data bytes (default one fewer than\n"
         "                 asked), with a count byte and checksum to match\n"
         "  stale          the radio carries the request out but answers with its reply\n"
         "                 to the request before (no reply to the first)\n"
         "  duplicate      the reply comes again as the first answer to the next request,\n"
         "                 whose own reply follows POS ms later (default 5)\n"
         "  misaddressed   the reply names the address POS past the one asked (default\n"
         "                 1), with a checksum to match\n"
         "  wrong-speed    the reply goes out at the other speed than the request came at\n"
         "  speed-switch   the radio moves to the other speed on its own as FIRST begins\n"
         "  swap           the radio is taken off the line for COUNT requests; another\n"
         "                 (serial number OTHRnnnnnn) is put back, at power-on\n"
         "  reflash        the radio is dead for COUNT requests and comes back with\n"
         "                 another software version (a second block of another length)\n"
         "Examples: --fault nak:2  --fault noreply:1:5  --fault corrupt:3@11  --fault dead:2:3\n"
         "          --fault short:9  --fault stale:9:2  --apart band-limits  --pointer scratch=B600\n"
         "\n"
         "SIGUSR1 puts another radio (serial number SWAPnnnnnn, other band limits) in its place\n"
         "on the line. SIGUSR2 pulls the adapter out and plugs it back with another radio on\n"
         "it, at power-on: the terminal hangs up and a new one is served, behind --link's\n"
         "path when given. SIGRTMIN+1 makes the faults of the faults file. SIGINT or SIGTERM\n"
         "stop it. The log always tells the transmitter keyed and de-keyed and each reset, and\n"
         "how the radio was left.\n"
         "\n"
         "A pseudo-terminal carries no parity and keeps only some of the PC side's settings:\n"
         "the speed, the stop bits and odd parity are read from it and compared with the\n"
         "radio's 7 data bits, even parity, 1 stop bit; when they differ, the traffic is\n"
         "garbled as a real wire would garble it. (The kernel forces 8 data bits without\n"
         "parity on a pseudo-terminal, so those two settings cannot be seen.) A character that\n"
         "arrives with a parity or framing error is delivered with its lowest bit inverted,\n"
         "since a pseudo-terminal cannot flag it.\n");
  return usage.c_str();
}

// Expects o to hold its defaults on entry. A repeated single-value option keeps the last value,
// whereas --fault, --apart and --pointer add to a list in the order given. After a false return o
// is partly filled and may even hold the refused value, so only error is of use then.
bool ParseRadiosimOptions(int argc, char** argv, RadiosimOptions& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Moves i onto the value, so that the loop's own ++i then passes over it. The next word is
    // taken whatever it looks like: "--link --pace" sets the link to "--pace" and leaves pace off.
    auto value = [&](std::string_view& out) {
      if (i + 1 >= argc) {
        error = std::string(arg) + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string_view v;
    // Help and version only set a flag and the walk goes on, so a bad option later in the line
    // still makes the parse fail.
    if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--version") {
      o.version = true;
    } else if (arg == "--blank-serial") {
      o.blankSerial = true;
    } else if (arg == "--pace") {
      o.pace = true;
    } else if (arg == "--verbose") {
      o.verbose = true;
    } else if (arg == "--model") {
      if (!value(v)) return false;
      if (!RadioModelNamed(std::string(v).c_str(), o.model)) {
        error = "--model must be " + ProgramNames(" or ") + ", not \"" + std::string(v) + "\"";
        return false;
      }
    } else if (arg == "--memory") {
      if (!value(v)) return false;
      o.memoryFile = v;
    } else if (arg == "--link") {
      if (!value(v)) return false;
      o.link = v;
    } else if (arg == "--faults-file") {
      if (!value(v)) return false;
      o.faultsFile = v;
    } else if (arg == "--others-from") {
      if (!value(v)) return false;
      const std::string text(v);
      char* end = nullptr;
      const long n = std::strtol(text.c_str(), &end, 10);
      // strtol stops at the first character it cannot use, so "12x" leaves end on the x and is
      // refused. A number too big for long comes back as LONG_MAX, which is above 999999, so
      // overflow needs no check of errno. The upper bound also makes the cast to int lossless.
      if (text.empty() || *end != '\0' || n < 1 || n > 999999) {
        error = "--others-from must be a number from 1 to 999999";
        return false;
      }
      o.othersFrom = static_cast<int>(n);
    } else if (arg == "--reply-delay") {
      if (!value(v)) return false;
      const std::string text(v);
      char* end = nullptr;
      o.replyDelayMs = std::strtod(text.c_str(), &end);
      // An empty word needs its own test: strtod gives 0 with end on the terminating zero, which
      // would otherwise pass as a delay of 0. The range is a negated "inside" test because strtod
      // also reads "nan", for which every comparison is false; testing for "outside" instead would
      // let it through.
      if (text.empty() || *end != '\0' || !(o.replyDelayMs >= 0 && o.replyDelayMs <= 10000)) {
        error = "--reply-delay must be a number of milliseconds from 0 to 10000";
        return false;
      }
    } else if (arg == "--adapter-latency") {
      if (!value(v)) return false;
      const std::string text(v);
      char* end = nullptr;
      o.adapterLatencyMs = std::strtod(text.c_str(), &end);
      // Checked as --reply-delay is, but with a ceiling of 1000: "1000" passes, while "1000.5" and
      // "20ms" are refused.
      if (text.empty() || *end != '\0' || !(o.adapterLatencyMs >= 0 && o.adapterLatencyMs <= 1000)) {
        error = "--adapter-latency must be a number of milliseconds from 0 to 1000";
        return false;
      }
    } else if (arg == "--fault") {
      if (!value(v)) return false;
      // This branch adds no message of its own, so ParseFault has to leave the reason in error
      // whenever it returns nothing; ParsePointerAim below is relied on in the same way.
      const std::optional<Fault> f = ParseFault(v, error);
      if (!f) return false;
      o.faults.push_back(*f);
    } else if (arg == "--apart") {
      if (!value(v)) return false;
      const std::optional<CodeplugBlock> b = ParseCodeplugBlock(v);
      // ParseCodeplugBlock gives no reason, so the message is made here. Its list of names has to
      // keep step with what that parser accepts and with the help text.
      if (!b) {
        error = "--apart must be identity, low-port, band-limits or second-alignment, not \"" + std::string(v) + "\"";
        return false;
      }
      o.apart.push_back(*b);
    } else if (arg == "--pointer") {
      if (!value(v)) return false;
      const std::optional<PointerAim> p = ParsePointerAim(v, error);
      if (!p) return false;
      o.pointers.push_back(*p);
    } else if (IsBenchOption(arg)) {
      // Bench options come after radiosim's own names, so a name in both would go to radiosim.
      // Each takes a value, and the || skips ParseBenchOption when there is none, which keeps the
      // "needs a value" message.
      if (!value(v) || !ParseBenchOption(arg, v, o.bench, error)) return false;
    } else {
      // Radiosim's own options are compared as whole words, so the joined form "--model=NAME"
      // matches none of them.
      error = "unknown option \"" + std::string(arg) + "\" (see --help)";
      return false;
    }
  }
  return true;
}
