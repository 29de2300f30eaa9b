// mdftool: model definition files from readable sources, and back.
//
//   mdftool build SOURCE -o FILE   check the source and write the binary file
//   mdftool check SOURCE           check the source only
//   mdftool list FILE              print a binary file as source text
//
// Exit status 0 when all went well, 1 when the input has errors (each told on
// standard error as "name:line: message"), 2 for a wrong command line.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "base/package_version.h"
#include "platform/file_replace.h"
#include "model_list.h"

namespace {

const char* const kUsageLine = "usage: mdftool build SOURCE -o FILE | check SOURCE | list FILE\n";

int Usage() {
  std::fputs(kUsageLine, stderr);
  return 2;
}

int Help() {
  std::fputs(kUsageLine, stdout);
  std::fputs("\n"
             "  build SOURCE -o FILE   check the readable source and write the model definition file\n"
             "  check SOURCE           check the source only\n"
             "  list FILE              print a model definition file back as source text\n"
             "  --help, --version\n"
             "\n"
             "Exit status: 0 done, 1 errors in the input (told on standard error), 2 wrong command line.\n",
             stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

bool ReadWhole(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

int Report(const Diagnostics& diag) {
  for (const std::string& e : diag.errors) std::fprintf(stderr, "%s\n", e.c_str());
  return diag.errors.empty() ? 0 : 1;
}

int Compile(const std::string& source, const std::string* output) {
  std::string text;
  if (!ReadWhole(source, text)) {
    std::fprintf(stderr, "mdftool: cannot read %s\n", source.c_str());
    return 1;
  }
  Diagnostics diag{source, {}};
  const ModelList list = ParseModelList(text, diag);
  if (diag.errors.empty()) CheckModelList(list, diag);
  if (Report(diag) != 0) return 1;
  if (output == nullptr) return 0;
  const std::vector<uint8_t> bytes = BuildModelFile(list);
  // Written beside the target and renamed over it, so a failed build leaves no half file.
  if (std::string why; !ReplaceFile(*output, bytes, why)) {
    std::fprintf(stderr, "mdftool: cannot write %s: %s\n", output->c_str(), why.c_str());
    return 1;
  }
  return 0;
}

int List(const std::string& path) {
  std::string raw;
  if (!ReadWhole(path, raw)) {
    std::fprintf(stderr, "mdftool: cannot read %s\n", path.c_str());
    return 1;
  }
  Diagnostics diag{path, {}};
  const ModelList list = ReadModelFile(std::vector<uint8_t>(raw.begin(), raw.end()), diag);
  if (Report(diag) != 0) return 1;
  std::cout << "# " << path << "\n\n" << ListModelList(list);
  return std::cout.flush() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) return Help();
  if (args.size() == 1 && args[0] == "--version") return std::puts(VersionLine("mdftool").c_str()) < 0 ? 1 : 0;
  if (args.size() == 4 && args[0] == "build" && args[2] == "-o") return Compile(args[1], &args[3]);
  if (args.size() == 2 && args[0] == "check") return Compile(args[1], nullptr);
  if (args.size() == 2 && args[0] == "list") return List(args[1]);
  return Usage();
}
