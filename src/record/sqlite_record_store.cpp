#include "record/sqlite_record_store.h"

#include <sqlite3.h>

#include <utility>
#include <vector>

namespace {

// Each entry brings the schema from its index to the next version.
const char* const kFirstSchema =
    "CREATE TABLE visit(id INTEGER PRIMARY KEY, serial BLOB NOT NULL, model_code BLOB, model_number TEXT,"
    " model_description TEXT, software_version INTEGER, variant INTEGER, program TEXT, program_version TEXT,"
    " host TEXT, login TEXT, started TEXT NOT NULL, ended TEXT);"
    "CREATE INDEX visit_serial ON visit(serial);"
    "CREATE TABLE block_read(id INTEGER PRIMARY KEY, visit INTEGER NOT NULL REFERENCES visit(id), at TEXT,"
    " address INTEGER NOT NULL, length INTEGER NOT NULL, bytes BLOB NOT NULL, checksum_ok INTEGER);"
    "CREATE TABLE block_write(id INTEGER PRIMARY KEY, visit INTEGER NOT NULL REFERENCES visit(id), at TEXT,"
    " address INTEGER NOT NULL, before BLOB NOT NULL, written BLOB NOT NULL, archive TEXT, result TEXT,"
    " read_back TEXT, finished TEXT, told_in INTEGER REFERENCES visit(id));"
    "CREATE TABLE keying(id INTEGER PRIMARY KEY, visit INTEGER NOT NULL REFERENCES visit(id), keyed_on TEXT,"
    " keyed_off TEXT, duration_ms INTEGER);"
    "CREATE TABLE archive(id INTEGER PRIMARY KEY, visit INTEGER NOT NULL REFERENCES visit(id), at TEXT,"
    " file TEXT NOT NULL, sha256 TEXT NOT NULL, address INTEGER);"
    "CREATE TABLE restore(id INTEGER PRIMARY KEY, visit INTEGER NOT NULL REFERENCES visit(id), at TEXT,"
    " file TEXT NOT NULL, sha256 TEXT, address INTEGER, outcome TEXT);"
    "CREATE TABLE checksum_mismatch(id INTEGER PRIMARY KEY, visit INTEGER NOT NULL REFERENCES visit(id),"
    " at TEXT, address INTEGER NOT NULL, bytes BLOB NOT NULL, checksum INTEGER NOT NULL);";

// Every event, as it is committed, also goes into the journal in the same
// transaction (by the triggers below), as the JSON the shop record's server
// takes; the forwarder sends what is not yet sent. Each entry: the table,
// the event's kind, the column whose first setting is the event (none: the
// row's insertion), and the event's fields in json_object's pairs.
struct JournalledEvent {
  const char* table;
  const char* kind;
  const char* setColumn;
  const char* fields;
};
constexpr JournalledEvent kJournalledEvents[] = {
    {"visit", "visit", nullptr,
     "'visit',NEW.id,'serial',hex(NEW.serial),'model_code',hex(NEW.model_code),'model_number',NEW.model_number,"
     "'model_description',NEW.model_description,'software_version',NEW.software_version,'variant',NEW.variant,"
     "'program',NEW.program,'program_version',NEW.program_version,'host',NEW.host,'login',NEW.login,"
     "'at',NEW.started"},
    {"visit", "visit_end", "ended", "'visit',NEW.id,'at',NEW.ended"},
    {"block_read", "read", nullptr,
     "'visit',NEW.visit,'at',NEW.at,'address',NEW.address,'bytes',hex(NEW.bytes),'checksum_ok',"
     "json(CASE WHEN NEW.checksum_ok IS NULL THEN 'null' WHEN NEW.checksum_ok THEN 'true' ELSE 'false' END)"},
    {"block_write", "write", nullptr,
     "'visit',NEW.visit,'ref',NEW.id,'at',NEW.at,'address',NEW.address,'bytes',hex(NEW.before),"
     "'written',hex(NEW.written),'file',NEW.archive"},
    {"block_write", "write_outcome", "result",
     "'visit',NEW.visit,'ref',NEW.id,'result',NEW.result,'read_back',NEW.read_back,'at',NEW.finished"},
    {"block_write", "told", "told_in", "'visit',NEW.told_in,'ref',NEW.id"},
    {"told_remote", "told", nullptr, "'visit',NEW.visit,'ref',NEW.write,'ref_bench',NEW.bench"},
    {"keying", "keying_on", nullptr, "'visit',NEW.visit,'ref',NEW.id,'at',NEW.keyed_on"},
    {"keying", "keying_off", "keyed_off",
     "'visit',NEW.visit,'ref',NEW.id,'at',NEW.keyed_off,'duration_ms',NEW.duration_ms"},
    {"archive", "archive", nullptr,
     "'visit',NEW.visit,'at',NEW.at,'file',NEW.file,'sha256',NEW.sha256,'address',NEW.address"},
    {"restore", "restore", nullptr,
     "'visit',NEW.visit,'at',NEW.at,'file',NEW.file,'sha256',NEW.sha256,'address',NEW.address,"
     "'result',NEW.outcome"},
    {"checksum_mismatch", "mismatch", nullptr,
     "'visit',NEW.visit,'at',NEW.at,'address',NEW.address,'bytes',hex(NEW.bytes),'checksum',NEW.checksum"},
};

std::string Replaced(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
  return s;
}

// The journal: the bench's own id (random, made once), the tellings of
// writes other benches left unfinished, the events with whether each has
// reached the server, a trigger per kind of event, and the events already
// recorded, so that a bench joining a shop sends its history too.
std::string JournalSchema() {
  std::string sql =
      "CREATE TABLE bench_identity(id TEXT NOT NULL);"
      "INSERT INTO bench_identity(id) VALUES(lower(hex(randomblob(16))));"
      "CREATE TABLE told_remote(id INTEGER PRIMARY KEY, visit INTEGER NOT NULL REFERENCES visit(id),"
      " bench TEXT NOT NULL, write INTEGER NOT NULL);"
      "CREATE TABLE journal(seq INTEGER PRIMARY KEY, event TEXT NOT NULL, sent INTEGER NOT NULL DEFAULT 0);"
      "CREATE INDEX journal_unsent ON journal(seq) WHERE sent = 0;";
  for (const JournalledEvent& e : kJournalledEvents) {
    const std::string object = std::string("json_object('kind','") + e.kind + "'," + e.fields + ")";
    const std::string column = e.setColumn ? e.setColumn : "";
    sql += std::string("INSERT INTO journal(event) SELECT ") + Replaced(object, "NEW.", "") + " FROM " + e.table +
           (e.setColumn ? " WHERE " + column + " IS NOT NULL" : "") + " ORDER BY id;";
    sql += std::string("CREATE TRIGGER journal_") + e.kind + "_" + e.table + " AFTER " +
           (e.setColumn ? "UPDATE OF " + column : std::string("INSERT")) + " ON " + e.table +
           (e.setColumn ? " WHEN OLD." + column + " IS NULL AND NEW." + column + " IS NOT NULL" : "") +
           " BEGIN INSERT INTO journal(event) VALUES(" + object + "); END;";
  }
  return sql;
}

// Each entry brings the schema from its index to the next version.
const std::vector<std::string>& Migrations() {
  static const std::vector<std::string> migrations = {kFirstSchema, JournalSchema()};
  return migrations;
}

// One prepared statement; binds by position from 1, every value a parameter.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { ok_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) == SQLITE_OK; }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int i, int64_t v) {
    ok_ = ok_ && sqlite3_bind_int64(stmt_, i, v) == SQLITE_OK;
    return *this;
  }
  Statement& Bind(int i, const std::string& v) {
    ok_ = ok_ && sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    return *this;
  }
  Statement& Bind(int i, const RecordBytes& v) {
    // A zero-length blob is still a blob, not NULL.
    ok_ = ok_ && sqlite3_bind_blob(stmt_, i, v.empty() ? "" : static_cast<const void*>(v.data()),
                                   static_cast<int>(v.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    return *this;
  }
  Statement& BindNull(int i) {
    ok_ = ok_ && sqlite3_bind_null(stmt_, i) == SQLITE_OK;
    return *this;
  }
  // True for a row; false at the end or on an error (then !ok()).
  bool Step() {
    if (!ok_) return false;
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    ok_ = rc == SQLITE_DONE;
    return false;
  }
  bool Run() {
    Step();
    return ok_;
  }
  bool ok() const { return ok_; }

  int64_t Int(int col) const { return sqlite3_column_int64(stmt_, col); }
  bool IsNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
  std::string Text(int col) const {
    const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, col));
    return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, col))) : std::string();
  }
  RecordBytes Bytes(int col) const {
    const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(stmt_, col));
    return p ? RecordBytes(p, p + sqlite3_column_bytes(stmt_, col)) : RecordBytes();
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  bool ok_ = false;
};

class SqliteRecordStore : public RecordStore {
 public:
  explicit SqliteRecordStore(sqlite3* db) : db_(db) {}
  ~SqliteRecordStore() override { sqlite3_close_v2(db_); }

  const std::string& LastError() const override { return error_; }

  // True when the statement ran; otherwise the database's reason is kept.
  bool Check(bool ok) {
    if (!ok) error_ = sqlite3_errmsg(db_);
    return ok;
  }
  bool Exec(const char* sql) {
    char* message = nullptr;
    const bool ok = sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK;
    if (!ok) error_ = message ? message : sqlite3_errmsg(db_);
    sqlite3_free(message);
    return ok;
  }

  bool Begin() override { return Exec("BEGIN IMMEDIATE"); }
  bool Commit() override {
    if (Exec("COMMIT")) return true;
    Rollback();
    return false;
  }
  void Rollback() override {
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }

  int64_t Inserted(bool ok) { return Check(ok) ? sqlite3_last_insert_rowid(db_) : 0; }

  int64_t AddVisit(const VisitFacts& v) override {
    Statement s(db_,
                "INSERT INTO visit(serial, model_code, model_number, model_description, software_version, variant,"
                " program, program_version, host, login, started) VALUES(?,?,?,?,?,?,?,?,?,?,?)");
    s.Bind(1, v.serial).Bind(2, v.modelCode).Bind(3, v.modelNumber).Bind(4, v.modelDescription);
    if (v.softwareVersion < 0) s.BindNull(5); else s.Bind(5, int64_t{v.softwareVersion});
    if (v.variant < 0) s.BindNull(6); else s.Bind(6, int64_t{v.variant});
    s.Bind(7, v.program).Bind(8, v.programVersion).Bind(9, v.host).Bind(10, v.login).Bind(11, v.started);
    return Inserted(s.Run());
  }
  bool EndVisit(int64_t visit, const std::string& ended) override {
    Statement s(db_, "UPDATE visit SET ended = ? WHERE id = ?");
    return Check(s.Bind(1, ended).Bind(2, visit).Run());
  }
  bool AddRead(const ReadRow& r) override {
    Statement s(db_, "INSERT INTO block_read(visit, at, address, length, bytes, checksum_ok) VALUES(?,?,?,?,?,?)");
    s.Bind(1, r.visit).Bind(2, r.at).Bind(3, int64_t{r.address}).Bind(4, static_cast<int64_t>(r.bytes.size()));
    s.Bind(5, r.bytes);
    if (r.checksumOk) s.Bind(6, int64_t{*r.checksumOk}); else s.BindNull(6);
    return Check(s.Run());
  }
  int64_t AddWriteIntent(const WriteRow& w) override {
    Statement s(db_, "INSERT INTO block_write(visit, at, address, before, written, archive) VALUES(?,?,?,?,?,?)");
    s.Bind(1, w.visit).Bind(2, w.at).Bind(3, int64_t{w.address}).Bind(4, w.before).Bind(5, w.written);
    s.Bind(6, w.archive);
    return Inserted(s.Run());
  }
  bool SetWriteOutcome(int64_t write, const std::string& result, const std::string& readBack,
                       const std::string& finished) override {
    Statement s(db_, "UPDATE block_write SET result = ?, read_back = ?, finished = ? WHERE id = ?");
    return Check(s.Bind(1, result).Bind(2, readBack).Bind(3, finished).Bind(4, write).Run());
  }
  int64_t AddKeyingOn(int64_t visit, const std::string& on) override {
    Statement s(db_, "INSERT INTO keying(visit, keyed_on) VALUES(?,?)");
    return Inserted(s.Bind(1, visit).Bind(2, on).Run());
  }
  bool SetKeyingOff(int64_t keying, const std::string& off, int64_t durationMs) override {
    Statement s(db_, "UPDATE keying SET keyed_off = ?, duration_ms = ? WHERE id = ?");
    return Check(s.Bind(1, off).Bind(2, durationMs).Bind(3, keying).Run());
  }
  bool AddArchive(const ArchiveRow& a) override {
    Statement s(db_, "INSERT INTO archive(visit, at, file, sha256, address) VALUES(?,?,?,?,?)");
    return Check(s.Bind(1, a.visit).Bind(2, a.at).Bind(3, a.file).Bind(4, a.sha256).Bind(5, int64_t{a.address}).Run());
  }
  bool AddRestore(const RestoreRow& r) override {
    Statement s(db_, "INSERT INTO restore(visit, at, file, sha256, address, outcome) VALUES(?,?,?,?,?,?)");
    s.Bind(1, r.visit).Bind(2, r.at).Bind(3, r.file).Bind(4, r.sha256).Bind(5, int64_t{r.address});
    return Check(s.Bind(6, r.outcome).Run());
  }
  bool AddMismatch(const MismatchRow& m) override {
    Statement s(db_, "INSERT INTO checksum_mismatch(visit, at, address, bytes, checksum) VALUES(?,?,?,?,?)");
    s.Bind(1, m.visit).Bind(2, m.at).Bind(3, int64_t{m.address}).Bind(4, m.bytes).Bind(5, int64_t{m.checksum});
    return Check(s.Run());
  }

  std::vector<WriteRow> UntoldInterruptedWrites(const RecordBytes& serial) override {
    Statement s(db_,
                "SELECT w.id, w.visit, w.at, w.address, w.before, w.written, w.archive FROM block_write w"
                " JOIN visit v ON v.id = w.visit WHERE w.result IS NULL AND w.told_in IS NULL"
                " AND (v.serial = ? OR v.serial = ?) ORDER BY w.id");
    s.Bind(1, serial).Bind(2, Padded(serial));
    std::vector<WriteRow> rows;
    while (s.Step()) {
      WriteRow w;
      w.id = s.Int(0);
      w.visit = s.Int(1);
      w.at = s.Text(2);
      w.address = static_cast<uint16_t>(s.Int(3));
      w.before = s.Bytes(4);
      w.written = s.Bytes(5);
      w.archive = s.Text(6);
      rows.push_back(std::move(w));
    }
    Check(s.ok());
    return rows;
  }
  bool MarkWritesTold(const std::vector<int64_t>& writes, int64_t visit) override {
    for (int64_t id : writes) {
      Statement s(db_, "UPDATE block_write SET told_in = ? WHERE id = ?");
      if (!Check(s.Bind(1, visit).Bind(2, id).Run())) return false;
    }
    return true;
  }

  bool MarkOtherBenchesWritesTold(const std::vector<WriteRow>& writes, int64_t visit) override {
    for (const WriteRow& w : writes) {
      Statement s(db_, "INSERT INTO told_remote(visit, bench, write) VALUES(?,?,?)");
      if (!Check(s.Bind(1, visit).Bind(2, w.bench).Bind(3, w.id).Run())) return false;
    }
    return true;
  }

  std::vector<VisitRow> Visits(const std::optional<RecordBytes>& serial, const std::string& since) override {
    Statement s(db_,
                "SELECT id, serial, model_code, model_number, model_description, software_version, variant, program,"
                " program_version, host, login, started, ended FROM visit"
                " WHERE (?1 IS NULL OR serial = ?1 OR serial = ?2) AND started >= ?3 ORDER BY id");
    if (serial) s.Bind(1, Trimmed(*serial)).Bind(2, Padded(*serial)); else s.BindNull(1).BindNull(2);
    s.Bind(3, since);
    std::vector<VisitRow> rows;
    while (s.Step()) {
      VisitRow v;
      v.id = s.Int(0);
      v.serial = s.Bytes(1);
      v.modelCode = s.Bytes(2);
      v.modelNumber = s.Text(3);
      v.modelDescription = s.Text(4);
      v.softwareVersion = s.IsNull(5) ? -1 : static_cast<int>(s.Int(5));
      v.variant = s.IsNull(6) ? -1 : static_cast<int>(s.Int(6));
      v.program = s.Text(7);
      v.programVersion = s.Text(8);
      v.host = s.Text(9);
      v.login = s.Text(10);
      v.started = s.Text(11);
      v.ended = s.Text(12);
      rows.push_back(std::move(v));
    }
    Check(s.ok());
    return rows;
  }

  bool LoadVisit(int64_t visit, VisitRecord& r) override {
    r = VisitRecord{};
    bool found = false;
    for (const VisitRow& v : Visits(std::nullopt, "")) {
      if (v.id == visit) {
        r.visit = v;
        found = true;
      }
    }
    if (!found) {
      error_ = "no such visit";
      return false;
    }
    bool ok = true;
    {
      Statement s(db_, "SELECT at, address, bytes, checksum_ok FROM block_read WHERE visit = ? ORDER BY id");
      s.Bind(1, visit);
      while (s.Step()) {
        ReadRow x{visit, s.Text(0), static_cast<uint16_t>(s.Int(1)), s.Bytes(2), std::nullopt};
        if (!s.IsNull(3)) x.checksumOk = s.Int(3) != 0;
        r.reads.push_back(std::move(x));
      }
      ok = Check(s.ok()) && ok;
    }
    {
      Statement s(db_,
                  "SELECT id, at, address, before, written, archive, result, read_back, finished FROM block_write"
                  " WHERE visit = ? ORDER BY id");
      s.Bind(1, visit);
      while (s.Step()) {
        WriteRow w;
        w.id = s.Int(0);
        w.visit = visit;
        w.at = s.Text(1);
        w.address = static_cast<uint16_t>(s.Int(2));
        w.before = s.Bytes(3);
        w.written = s.Bytes(4);
        w.archive = s.Text(5);
        if (!s.IsNull(6)) w.result = s.Text(6);
        w.readBack = s.Text(7);
        w.finished = s.Text(8);
        r.writes.push_back(std::move(w));
      }
      ok = Check(s.ok()) && ok;
    }
    {
      Statement s(db_, "SELECT id, keyed_on, keyed_off, duration_ms FROM keying WHERE visit = ? ORDER BY id");
      s.Bind(1, visit);
      while (s.Step()) {
        r.keyings.push_back({s.Int(0), visit, s.Text(1), s.Text(2), s.IsNull(3) ? -1 : s.Int(3)});
      }
      ok = Check(s.ok()) && ok;
    }
    {
      Statement s(db_, "SELECT at, file, sha256, address FROM archive WHERE visit = ? ORDER BY id");
      s.Bind(1, visit);
      while (s.Step()) r.archives.push_back({visit, s.Text(0), s.Text(1), s.Text(2), static_cast<uint16_t>(s.Int(3))});
      ok = Check(s.ok()) && ok;
    }
    {
      Statement s(db_, "SELECT at, file, sha256, outcome, address FROM restore WHERE visit = ? ORDER BY id");
      s.Bind(1, visit);
      while (s.Step()) {
        r.restores.push_back({visit, s.Text(0), s.Text(1), s.Text(2), s.Text(3), static_cast<uint16_t>(s.Int(4))});
      }
      ok = Check(s.ok()) && ok;
    }
    {
      Statement s(db_, "SELECT at, address, bytes, checksum FROM checksum_mismatch WHERE visit = ? ORDER BY id");
      s.Bind(1, visit);
      while (s.Step()) {
        r.mismatches.push_back(
            {visit, s.Text(0), static_cast<uint16_t>(s.Int(1)), s.Bytes(2), static_cast<uint8_t>(s.Int(3))});
      }
      ok = Check(s.ok()) && ok;
    }
    return ok;
  }

  // Brings the schema to the current version in one transaction.
  bool Migrate() {
    int64_t version = -1;
    {
      Statement s(db_, "PRAGMA user_version");
      if (s.Step()) version = s.Int(0);
      if (!Check(s.ok())) return false;
    }
    if (version > kRecordSchemaVersion) {
      error_ = "made by a newer version of the tool (schema " + std::to_string(version) + ")";
      return false;
    }
    if (version == kRecordSchemaVersion) return true;
    if (!Begin()) return false;
    for (int64_t v = version; v < kRecordSchemaVersion; ++v) {
      if (!Exec(Migrations()[static_cast<size_t>(v)].c_str())) {
        Rollback();
        return false;
      }
    }
    if (!Exec(("PRAGMA user_version = " + std::to_string(kRecordSchemaVersion)).c_str())) {
      Rollback();
      return false;
    }
    return Commit();
  }

  // Serial numbers are kept as read (ten bytes, blank padded); one typed on
  // a command line matches them without the padding.
  static RecordBytes Trimmed(RecordBytes s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == 0)) s.pop_back();
    return s;
  }
  static RecordBytes Padded(RecordBytes s) {
    s = Trimmed(std::move(s));
    while (s.size() < 10) s.push_back(' ');
    return s;
  }

 private:
  sqlite3* db_;
  std::string error_;
};

std::unique_ptr<SqliteRecordStore> Open(const std::string& path, int flags, int busyMs, std::string& why) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    why = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close_v2(db);
    return nullptr;
  }
  sqlite3_extended_result_codes(db, 0);
  sqlite3_busy_timeout(db, busyMs);
  return std::make_unique<SqliteRecordStore>(db);
}

}  // namespace

std::unique_ptr<RecordStore> OpenSqliteRecord(const std::string& path, std::string& why,
                                              const SqliteRecordOptions& options) {
  auto store = Open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, options.busyTimeoutMs, why);
  if (!store) return nullptr;
  // The intent of a write must survive a crash or a power cut that follows
  // it at once: every commit reaches the disk.
  const bool ok = store->Exec("PRAGMA journal_mode = WAL") && store->Exec("PRAGMA synchronous = FULL") &&
                  store->Exec("PRAGMA foreign_keys = ON") &&
                  (options.maxPageCount == 0 ||
                   store->Exec(("PRAGMA max_page_count = " + std::to_string(options.maxPageCount)).c_str())) &&
                  store->Migrate();
  if (!ok) {
    why = store->LastError();
    return nullptr;
  }
  // A file the tool may read but not write (read-only file or directory)
  // opens read-only without complaint; tell it now, not at the first write.
  if (!store->Begin()) {
    why = store->LastError();
    return nullptr;
  }
  store->Rollback();
  return store;
}

std::unique_ptr<RecordStore> OpenSqliteRecordForReading(const std::string& path, std::string& why) {
  auto store = Open(path, SQLITE_OPEN_READONLY, 1000, why);
  if (!store) return nullptr;
  if (!store->Exec("SELECT count(*) FROM visit")) {
    why = store->LastError();
    return nullptr;
  }
  return store;
}
