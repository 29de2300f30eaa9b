#include "record_commands.h"

#include <cstdio>
#include <fstream>
#include <optional>
#include <iterator>

#include "configured_folder.h"
#include "core/block_fields.h"
#include "core/report_words.h"
#include "base/terminal_text.h"
#include "link_reports.h"
#include "files/pc_letters.h"
#include "files/place_line.h"
#include "files/texts.h"
#include "platform/posix/posix_printer.h"
#include "record/journal_forwarder.h"
#include "record/server_record_store.h"
#include "record/shop_record_setting.h"
#include "record/sqlite_record_store.h"

namespace {

constexpr int kExitUsage = 2, kExitFile = 3;
// A person waits at the desk: the server may take a few seconds, not more.
constexpr int kServerWaitMs = 10000;
// A round of sync: longer than the server may take over one batch.
constexpr int kSyncRoundMs = 5000;

int Fail(int code, const std::string& line) {
  std::fprintf(stderr, "vxlink: %s\n", TerminalText(line).c_str());
  return code;
}

// A day of the calendar as YYYY-MM-DD: 2026-13-45 is none.
bool IsDate(const std::string& s) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
  for (size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u}) {
    if (s[i] < '0' || s[i] > '9') return false;
  }
  const int year = std::stoi(s.substr(0, 4)), month = std::stoi(s.substr(5, 2)), day = std::stoi(s.substr(8, 2));
  if (month < 1 || month > 12 || day < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// The SERIAL argument as bytes; a failure line when its escapes are not \xNN or \\.
std::optional<RecordBytes> SerialArgument(const std::string& text, int& failure) {
  std::optional<RecordBytes> serial = UnescapedSerial(text);
  if (!serial) {
    failure = Fail(kExitUsage, SayUtf8(TextId::vxlink_serial_escape, {{"serial", PrintableText(text)}}));
  }
  return serial;
}

// The dates the command line gives: "" when they are days, one after the other.
std::string DatesProblem(const RecordCommandOptions& o) {
  if (!o.since.empty() && !IsDate(o.since)) return SayUtf8(TextId::vxlink_date_format, {{"option", "--since"}});
  if (!o.until.empty() && !IsDate(o.until)) return SayUtf8(TextId::vxlink_date_format, {{"option", "--until"}});
  if (!o.since.empty() && !o.until.empty() && o.until < o.since) return SayUtf8(TextId::vxlink_until_before_since);
  return "";
}

// A visit begun after the --until day is left out.
bool AfterUntil(const RecordCommandOptions& o, const VisitRow& v) {
  return !o.until.empty() && v.started.substr(0, 10) > o.until;
}

// " since 2026-12-01", " up to 2026-12-24", both, or "".
std::string Period(const RecordCommandOptions& o) {
  return (o.since.empty() ? "" : SayUtf8(TextId::vxlink_period_since, {{"date", o.since}})) +
         (o.until.empty() ? "" : SayUtf8(TextId::vxlink_period_until, {{"date", o.until}}));
}

// tail says of which period: " since 2026-12-01".
std::string NoVisits(const std::string& serial, const std::string& tail) {
  return SayUtf8(TextId::vxlink_no_visits, {{"serial", PrintableText(serial)}, {"period", tail}});
}

// The line for a record that cannot be read: why is the store's reason.
std::string Unreadable(const std::string& path, const std::string& why) {
  return SayUtf8(TextId::vxlink_cannot_read_record, {{"path", PrintableText(path)}, {"why", why}});
}

std::unique_ptr<RecordStore> Open(const RecordCommandOptions& o, std::string& path, int& failure) {
  std::string why, refused;
  const std::string server = o.local || !o.recordPath.empty() ? "" : ShopRecordServerHere(refused);
  if (!refused.empty()) Fail(0, SayUtf8(TextId::vxlink_shop_record_refused, {{"file", kShopRecordSettingFile}, {"why", refused}}));
  if (!server.empty()) {
    path = SayUtf8(TextId::vxlink_the_shop_record);
    auto store = OpenServerRecord(server, kServerWaitMs, why);
    if (!store) failure = Fail(kExitFile, SayUtf8(TextId::vxlink_cannot_read_shop_record, {{"why", PrintableText(why)}}));
    return store;
  }
  path = o.recordPath.empty() ? DefaultRecordPath() : o.recordPath;
  auto store = OpenSqliteRecordForReading(path, why);
  if (!store) failure = Fail(kExitFile, Unreadable(path, why));
  return store;
}

// The reports are PC codes, as a printer takes them; a terminal takes UTF-8.
void ToStandardOutput(const std::string& text) {
  const std::string utf8 = pc_letters::PcToUtf8(text);
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
}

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
  if (args.size() > 1) return Fail(kExitUsage, SayUtf8(TextId::vxlink_history_one_serial));
  if (const std::string problem = DatesProblem(o); !problem.empty()) return Fail(kExitUsage, problem);
  int failure = 0;
  std::optional<RecordBytes> serial;
  if (!args.empty() && !(serial = SerialArgument(args[0], failure))) return failure;
  std::string path;
  auto store = Open(o, path, failure);
  if (!store) return failure;
  // Written as it is read: a record of years takes no more memory than one
  // of a day, and the first visits show at once. The writer starts with the
  // first visit, so that a radio with none is an error and no empty list.
  std::optional<HistoryWriter> writer;
  const auto start = [&] {
    if (!writer) writer.emplace(o.format, ToStandardOutput, ChangedBlockFields, false, ReportWords);
  };
  VisitRecord record;
  bool loaded = true;
  const bool read = store->EachVisit(serial, o.since, [&](const VisitRow& v) {
    if (AfterUntil(o, v)) return true;
    loaded = store->LoadVisit(v.id, record);
    if (loaded) {
      start();
      writer->Add(record);
    }
    return loaded;
  });
  if (!read || !loaded) {
    std::fflush(stdout);
    return Fail(kExitFile, Unreadable(path, store->LastError()));
  }
  if (!writer && serial) return Fail(kExitFile, NoVisits(args[0], Period(o)));
  start();
  writer->Finish();
  return 0;
}

int RunReport(const RecordCommandOptions& o, const std::vector<std::string>& args) {
  if (args.empty() || args.size() > 2) return Fail(kExitUsage, SayUtf8(TextId::vxlink_report_needs));
  long wanted = 0;
  if (args.size() == 2) {
    try {
      size_t used = 0;
      wanted = std::stol(args[1], &used);
      if (used != args[1].size() || wanted <= 0) throw std::invalid_argument("visit");
    } catch (const std::exception&) {
      return Fail(kExitUsage, SayUtf8(TextId::vxlink_visit_number));
    }
  }
  if (const std::string problem = DatesProblem(o); !problem.empty()) return Fail(kExitUsage, problem);
  const bool period = !o.since.empty() || !o.until.empty();
  if (period && wanted != 0) return Fail(kExitUsage, SayUtf8(TextId::vxlink_visit_or_period));
  int failure = 0;
  const std::optional<RecordBytes> serial = SerialArgument(args[0], failure);
  if (!serial) return failure;
  std::string path;
  auto store = Open(o, path, failure);
  if (!store) return failure;
  const auto unreadable = [&] {
    return Fail(kExitFile, Unreadable(path, store->LastError()));
  };
  // The visit asked for; else the last one that did something (a visit
  // that only identified the radio says nothing), or the last of all; with
  // --since or --until every visit of that period that did something.
  std::vector<int64_t> chosen;
  int64_t last = 0;
  VisitRecord record;
  bool loaded = true;
  const bool read = store->EachVisit(*serial, o.since, [&](const VisitRow& v) {
    if (AfterUntil(o, v)) return true;
    last = v.id;
    if (wanted != 0) {
      if (v.id == wanted) chosen = {v.id};
      return true;
    }
    loaded = store->LoadVisit(v.id, record);
    if (loaded && VisitDidSomething(record)) {
      if (!period) chosen.clear();
      chosen.push_back(v.id);
    }
    return loaded;
  });
  if (!read || !loaded) return unreadable();
  if (chosen.empty() && wanted == 0 && !period && last != 0) chosen = {last};
  if (chosen.empty()) {
    if (wanted != 0) {
      return Fail(kExitFile, SayUtf8(TextId::vxlink_no_such_visit, {{"serial", PrintableText(args[0])}}));
    }
    return Fail(kExitFile, NoVisits(args[0], period ? SayUtf8(TextId::vxlink_period_did_something) + Period(o) : ""));
  }
  std::string sheet;
  HistoryWriter sheets(o.format, [&sheet](const std::string& text) { sheet += text; }, ChangedBlockFields, true,
                       ReportWords);
  for (int64_t id : chosen) {
    if (!store->LoadVisit(id, record)) return unreadable();
    if (chosen.size() == 1) sheet = FormatJobSheet(record, o.format, ChangedBlockFields, ReportWords);
    if (chosen.size() > 1) sheets.Add(record);
  }
  if (chosen.size() > 1) sheets.Finish();
  if (o.printer.empty()) {
    ToStandardOutput(sheet);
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
    const std::string problem = PrinterProblemLine(printer.Problem());
    return Fail(kExitFile, SayUtf8(TextId::vxlink_cannot_print, {{"printer", PrintableText(o.printer)}, {"problem", problem}}));
  }
  std::printf("%s\n", SayUtf8(TextId::vxlink_sheet_printed, {{"visit", std::to_string(chosen.back())},
                                                              {"printer", PrintableText(o.printer)}}).c_str());
  return 0;
}

int RunSync(const RecordCommandOptions& o, const std::vector<std::string>& args) {
  if (!args.empty()) return Fail(kExitUsage, SayUtf8(TextId::vxlink_no_arguments, {{"command", "sync"}}));
  std::string refused;
  const std::string server = ShopRecordServerHere(refused);
  if (!refused.empty()) {
    return Fail(kExitUsage, SayUtf8(TextId::vxlink_shop_record_refused, {{"file", kShopRecordSettingFile}, {"why", refused}}));
  }
  if (server.empty()) {
    return Fail(kExitUsage, SayUtf8(TextId::vxlink_no_shop_record, {{"file", kShopRecordSettingFile}}));
  }
  const std::string path = o.recordPath.empty() ? DefaultRecordPath() : o.recordPath;
  std::string why;
  // Opening it brings its journal to this version's form.
  SqliteRecordOptions options;
  options.shopServerSet = true;
  if (!std::ifstream(path) || !OpenSqliteRecord(path, why, options)) {
    return Fail(kExitFile, why.empty() ? SayUtf8(TextId::vxlink_cannot_read_record_file, {{"path", PrintableText(path)}})
                                       : Unreadable(path, why));
  }
  JournalForwarder forwarder(path, server);
  const int64_t before = forwarder.Waiting();
  const auto sentLine = [&](int64_t waiting) {
    return SayUtf8(TextId::vxlink_events_sent, {{"sent", std::to_string(before - waiting)},
                                               {"waiting", std::to_string(waiting)},
                                               {"path", PrintableText(path)}});
  };
  // A long backlog (years of visits on a bench's first server) goes on in
  // rounds for as long as each round sends something, with the count so far
  // on stderr after each; a server that stops taking events ends it.
  bool drained = false;
  int64_t after = before;
  for (;;) {
    drained = forwarder.Drain(kSyncRoundMs);
    const int64_t waiting = forwarder.Waiting();
    const bool progressed = waiting >= 0 && waiting < after;
    after = waiting;
    if (drained || forwarder.Offline() || !progressed) break;
    std::fprintf(stderr, "%s\n", sentLine(after).c_str());
  }
  std::printf("%s\n", sentLine(after).c_str());
  if (!drained) {
    const std::string reason = forwarder.LastError().empty() ? "the server did not answer in time" : forwarder.LastError();
    return Fail(kExitFile, SayUtf8(TextId::vxlink_shop_unreachable, {{"why", PrintableText(reason)}}));
  }
  return 0;
}
