// hlptool: help files from readable sources, and back.
//
//   hlptool build SOURCE... -o FILE   check the sources and write the help file
//   hlptool check SOURCE...           check the sources only
//
// Several sources make one file, their topics in the order given.
//   hlptool list FILE              print a help file's topics as source text
//   hlptool index FILE             print a help file's index
//
// Exit status 0 when all went well, 1 when the input has errors (each told on
// standard error as "name:line: message"), 2 for a wrong command line.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "base/package_version.h"
#include "platform/file_replace.h"
#include "help_source.h"

namespace {

const char* const kUsageLine = "usage: hlptool build SOURCE... -o FILE | check SOURCE... | list FILE | index FILE\n";

int Usage() {
  std::fputs(kUsageLine, stderr);
  return 2;
}

int Help() {
  std::fputs(kUsageLine, stdout);
  std::fputs("\n"
             "  build SOURCE... -o FILE   check the readable sources and write the help file\n"
             "                            (several sources make one file, topics in the order given)\n"
             "  check SOURCE...           check the sources only\n"
             "  list FILE                 print a help file's topics back as source text\n"
             "  index FILE                print a help file's index\n"
             "  --help, --version\n"
             "\n"
             "Exit status: 0 done, 1 errors in the input (told on standard error), 2 wrong command line.\n",
             stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

bool ReadWhole(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "hlptool: cannot read %s\n", path.c_str());
    return false;
  }
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool Report(const HelpDiagnostics& diag) {
  for (const std::string& e : diag.errors) std::fprintf(stderr, "%s\n", e.c_str());
  return diag.errors.empty();
}

int Compile(const std::vector<std::string>& paths, const std::string* output) {
  HelpSource source;
  HelpDiagnostics diag;
  for (const std::string& path : paths) {
    std::string text;
    if (!ReadWhole(path, text)) return 1;
    diag.source = path;
    ParseHelpSource(text, diag, source);
  }
  if (diag.errors.empty()) CheckHelpSource(source, diag);
  if (!Report(diag)) return 1;
  if (output == nullptr) return 0;
  const std::vector<uint8_t> bytes = BuildHelpFile(source);
  // Written beside the target and renamed over it, so a failed build leaves no half file.
  if (std::string why; !ReplaceFile(*output, bytes, why)) {
    std::fprintf(stderr, "hlptool: cannot write %s: %s\n", output->c_str(), why.c_str());
    return 1;
  }
  return 0;
}

int Show(const std::string& path, bool indexOnly) {
  std::string raw;
  if (!ReadWhole(path, raw)) return 1;
  const std::vector<uint8_t> bytes(raw.begin(), raw.end());
  HelpDiagnostics diag{path, {}};
  const std::string out = indexOnly ? ListHelpIndex(bytes, diag) : ListHelpSource(ReadHelpFile(bytes, diag));
  if (!Report(diag)) return 1;
  std::cout << out;
  return std::cout.flush() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) return Help();
  if (args.size() == 1 && args[0] == "--version") return std::puts(VersionLine("hlptool").c_str()) < 0 ? 1 : 0;
  if (args.size() >= 4 && args[0] == "build" && args[args.size() - 2] == "-o") {
    return Compile(std::vector<std::string>(args.begin() + 1, args.end() - 2), &args.back());
  }
  if (args.size() >= 2 && args[0] == "check") return Compile(std::vector<std::string>(args.begin() + 1, args.end()), nullptr);
  if (args.size() == 2 && args[0] == "list") return Show(args[1], false);
  if (args.size() == 2 && args[0] == "index") return Show(args[1], true);
  return Usage();
}
