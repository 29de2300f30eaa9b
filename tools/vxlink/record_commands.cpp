#include "record_commands.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "configured_folder.h"
#include "link_reports.h"
#include "platform/posix/posix_printer.h"
#include "record/journal_forwarder.h"
#include "record/server_record_store.h"
#include "record/shop_record_setting.h"
#include "record/sqlite_record_store.h"

namespace {

constexpr int kExitUsage = 2, kExitFile = 3;
// A person waits at the desk: the server may take a few seconds, not more.
constexpr int kServerWaitMs = 10000;

int Fail(int code, const std::string& line) {
  std::fprintf(stderr, "vxlink: %s\n", line.c_str());
  return code;
}

bool IsDate(const std::string& s) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
  for (size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u}) {
    if (s[i] < '0' || s[i] > '9') return false;
  }
  return true;
}

std::unique_ptr<RecordStore> Open(const RecordCommandOptions& o, std::string& path, int& failure) {
  std::string why, refused;
  const std::string server = o.local || !o.recordPath.empty() ? "" : ShopRecordServerHere(refused);
  if (!refused.empty()) std::fprintf(stderr, "vxlink: the shop record in %s is refused: %s.\n", kShopRecordSettingFile, refused.c_str());
  if (!server.empty()) {
    path = "the shop record";
    auto store = OpenServerRecord(server, kServerWaitMs, why);
    if (!store) failure = Fail(kExitFile, "cannot read the shop record: " + PrintableText(why) + " (vxlink --local reads this bench's own).");
    return store;
  }
  path = o.recordPath.empty() ? DefaultRecordPath() : o.recordPath;
  auto store = OpenSqliteRecordForReading(path, why);
  if (!store) failure = Fail(kExitFile, "cannot read the service record " + PrintableText(path) + ": " + why + ".");
  return store;
}

void ToStandardOutput(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

}  // namespace

std::string ShopRecordServerHere(std::string& refused) {
  std::ifstream in(kShopRecordSettingFile, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const ShopRecordSetting s = ShopRecordSettingInForce(text);
  refused = s.refused;
  return s.server;
}

std::string DefaultRecordPath() {
  const std::string dir = ConfiguredArchiveFolder();
  return dir.empty() ? "VXTOOL.DB" : dir + "/VXTOOL.DB";
}

int RunHistory(const RecordCommandOptions& o, const std::vector<std::string>& args) {
  if (args.size() > 1) return Fail(kExitUsage, "history takes at most one SERIAL");
  if (!o.since.empty() && !IsDate(o.since)) return Fail(kExitUsage, "--since takes a date as YYYY-MM-DD");
  std::string path;
  int failure = 0;
  auto store = Open(o, path, failure);
  if (!store) return failure;
  std::optional<RecordBytes> serial;
  if (!args.empty()) serial = UnescapedSerial(args[0]);
  // Written as it is read: a record of years takes no more memory than one
  // of a day, and the first visits show at once.
  HistoryWriter writer(o.format, ToStandardOutput);
  VisitRecord record;
  bool loaded = true;
  const bool read = store->EachVisit(serial, o.since, [&](const VisitRow& v) {
    loaded = store->LoadVisit(v.id, record);
    if (loaded) writer.Add(record);
    return loaded;
  });
  if (!read || !loaded) {
    std::fflush(stdout);
    return Fail(kExitFile, "cannot read the service record " + PrintableText(path) + ": " + store->LastError() + ".");
  }
  writer.Finish();
  return 0;
}

int RunReport(const RecordCommandOptions& o, const std::vector<std::string>& args) {
  if (args.empty() || args.size() > 2) return Fail(kExitUsage, "report needs SERIAL and takes one VISIT number");
  long wanted = 0;
  if (args.size() == 2) {
    try {
      size_t used = 0;
      wanted = std::stol(args[1], &used);
      if (used != args[1].size() || wanted <= 0) throw std::invalid_argument("visit");
    } catch (const std::exception&) {
      return Fail(kExitUsage, "VISIT is a visit number as vxlink history lists it");
    }
  }
  std::string path;
  int failure = 0;
  auto store = Open(o, path, failure);
  if (!store) return failure;
  int64_t chosen = 0;
  const bool read = store->EachVisit(UnescapedSerial(args[0]), "", [&](const VisitRow& v) {
    if (wanted == 0 || v.id == wanted) chosen = v.id;
    return true;
  });
  if (!read) {
    return Fail(kExitFile, "cannot read the service record " + PrintableText(path) + ": " + store->LastError() + ".");
  }
  if (chosen == 0) {
    return Fail(kExitFile, "the service record holds no " + std::string(wanted ? "such visit" : "visit") +
                               " of the radio with serial number " + PrintableText(args[0]) + ".");
  }
  VisitRecord record;
  if (!store->LoadVisit(chosen, record)) {
    return Fail(kExitFile, "cannot read the service record " + PrintableText(path) + ": " + store->LastError() + ".");
  }
  const std::string sheet = FormatJobSheet(record, o.format);
  if (o.printer.empty()) {
    std::fputs(sheet.c_str(), stdout);
    return 0;
  }
  // The printer's own rules: a print file is added to, never through a link.
  PosixPrinter printer(o.printer, "");
  constexpr uint8_t kFailed = kPrinterTimeout | kPrinterIoError | kPrinterOutOfPaper;
  std::string paper;
  for (char c : sheet) {
    if (c == '\n') paper += '\r';
    paper += c;
  }
  paper += '\f';
  uint8_t status = printer.Status();
  for (size_t i = 0; i < paper.size() && (status & kFailed) == 0; ++i) {
    status |= printer.Write(static_cast<uint8_t>(paper[i]));
  }
  if ((status & kFailed) != 0) {
    const std::string problem = printer.Problem();
    return Fail(kExitFile, "cannot print to " + PrintableText(o.printer) + "." + problem);
  }
  std::printf("Job sheet of visit %ld printed to %s.\n", static_cast<long>(chosen), PrintableText(o.printer).c_str());
  return 0;
}

int RunSync(const RecordCommandOptions& o, const std::vector<std::string>& args) {
  if (!args.empty()) return Fail(kExitUsage, "sync takes no arguments");
  std::string refused;
  const std::string server = ShopRecordServerHere(refused);
  if (!refused.empty()) return Fail(kExitUsage, std::string("the shop record in ") + kShopRecordSettingFile + " is refused: " + refused + ".");
  if (server.empty()) {
    return Fail(kExitUsage, std::string("no shop record is set (VXTOOL_RECORD, or record= in ") + kShopRecordSettingFile + ")");
  }
  const std::string path = o.recordPath.empty() ? DefaultRecordPath() : o.recordPath;
  std::string why;
  // Opening it brings its journal to this version's form.
  if (!std::ifstream(path) || !OpenSqliteRecord(path, why)) {
    return Fail(kExitFile, "cannot read the service record " + PrintableText(path) + (why.empty() ? "" : ": " + why) + ".");
  }
  JournalForwarder forwarder(path, server);
  const int64_t before = forwarder.Waiting();
  const bool drained = forwarder.Drain(kServerWaitMs);
  const int64_t after = forwarder.Waiting();
  std::printf("%lld events sent to the shop record; %lld waiting in %s.\n", static_cast<long long>(before - after),
              static_cast<long long>(after), PrintableText(path).c_str());
  if (!drained) return Fail(kExitFile, "the shop record cannot be reached: " + PrintableText(forwarder.LastError()) + ".");
  return 0;
}
