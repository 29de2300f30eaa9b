#include "record/sqlite_record_store.h"

#include <sqlite3.h>

#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "record/journal_events.h"
#include "record/sqlite_record_schema.h"

namespace {

// Where a radio keeps its serial number: the first ten bytes of the identity block.
constexpr int64_t kIdentityBlockAddress = 0xB600;
constexpr int64_t kSerialBytes = 10;

// The first schema, and the indexes every query finds its rows by.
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
// 1 -> 2: every query finds its rows by an index, so that a shop's
// record of years costs a visit no more than a new one. The writes
// without outcome and not yet told are few: their own small index.
const char* const kIndexes =
    "CREATE INDEX visit_started ON visit(started);"
    "CREATE INDEX block_read_visit ON block_read(visit);"
    "CREATE INDEX block_write_visit ON block_write(visit);"
    "CREATE INDEX block_write_untold ON block_write(visit) WHERE result IS NULL AND told_in IS NULL;"
    "CREATE INDEX keying_visit ON keying(visit);"
    "CREATE INDEX archive_visit ON archive(visit);"
    "CREATE INDEX restore_visit ON restore(visit);"
    "CREATE INDEX checksum_mismatch_visit ON checksum_mismatch(visit);";

// 2 -> 3: automatic alignments, their measurements and the test set that made them.
const char* const kAlignments =
    "CREATE TABLE alignment(id INTEGER PRIMARY KEY, visit INTEGER NOT NULL REFERENCES visit(id), at TEXT,"
    " name TEXT NOT NULL, unit TEXT, target REAL, tolerance REAL, as_found_value INTEGER, as_left_value INTEGER,"
    " as_found_measured REAL, as_left_measured REAL, passed INTEGER NOT NULL, outcome TEXT, instrument TEXT,"
    " calibration_due TEXT, keyed_s REAL);"
    "CREATE TABLE alignment_step(id INTEGER PRIMARY KEY, alignment INTEGER NOT NULL REFERENCES alignment(id),"
    " pass INTEGER NOT NULL, value INTEGER NOT NULL, measured REAL NOT NULL, keyed_s REAL);"
    "CREATE INDEX alignment_visit ON alignment(visit);"
    "CREATE INDEX alignment_step_alignment ON alignment_step(alignment);";

// 3 -> 4: the journal: the bench's own id (random, made once), the tellings of
// writes other benches left unfinished, the events (each its kind and row)
// with whether each has reached the shop record's server, a trigger per
// kind of event that journals it in the same transaction, and the events
// already recorded, so that a bench joining a shop sends its history too.
std::string JournalHistoryOf(const JournalledEvent& e) {
  const std::string name = e.name, table = e.table, column = e.setColumn ? e.setColumn : "";
  return "INSERT INTO journal(kind, row) SELECT '" + name + "', id FROM " + table +
         (column.empty() ? "" : " WHERE " + column + " IS NOT NULL") + " ORDER BY id;";
}

std::string JournalSchema() {
  std::string sql =
      "CREATE TABLE bench_identity(id TEXT NOT NULL);"
      "INSERT INTO bench_identity(id) VALUES(lower(hex(randomblob(16))));"
      "CREATE TABLE told_remote(id INTEGER PRIMARY KEY, visit INTEGER NOT NULL REFERENCES visit(id),"
      " bench TEXT NOT NULL, write INTEGER NOT NULL);"
      "CREATE TABLE journal(seq INTEGER PRIMARY KEY, kind TEXT NOT NULL, row INTEGER NOT NULL,"
      " sent INTEGER NOT NULL DEFAULT 0);"
      "CREATE INDEX journal_unsent ON journal(seq) WHERE sent = 0;";
  for (const JournalledEvent& e : kJournalledEvents) {
    const std::string name = e.name, table = e.table, column = e.setColumn ? e.setColumn : "";
    sql += JournalHistoryOf(e);
    sql += "CREATE TRIGGER journal_" + name + " AFTER " + (column.empty() ? "INSERT" : "UPDATE OF " + column) +
           " ON " + table + (column.empty() ? "" : " WHEN OLD." + column + " IS NULL AND NEW." + column + " IS NOT NULL") +
           " BEGIN INSERT INTO journal(kind, row) VALUES('" + name + "', NEW.id); END;";
  }
  return sql;
}

// 4 -> 5: the journal holds only what waits for the shop record's server:
// an event leaves it once the server has it, and a sequence number is never
// given again (AUTOINCREMENT, from the highest ever given), since the
// server keeps events by it. Whether a server has ever been set for the
// bench (one that took an event was): a bench on its own keeps no journal.
const char* const kJournalWaitingOnly =
    "CREATE TABLE journal_state(served INTEGER NOT NULL);"
    "INSERT INTO journal_state(served) SELECT EXISTS(SELECT 1 FROM journal WHERE sent = 1);"
    "CREATE TABLE journal_waiting AS SELECT seq, kind, row FROM journal WHERE sent = 0;"
    "CREATE TABLE journal_highest AS SELECT max(seq) AS seq FROM journal;"
    "DROP TABLE journal;"
    "CREATE TABLE journal(seq INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT NOT NULL, row INTEGER NOT NULL);"
    "INSERT INTO sqlite_sequence(name, seq) SELECT 'journal', seq FROM journal_highest WHERE seq IS NOT NULL;"
    "INSERT INTO journal(seq, kind, row) SELECT seq, kind, row FROM journal_waiting ORDER BY seq;"
    "DROP TABLE journal_waiting;"
    "DROP TABLE journal_highest;";

// Each entry brings the schema from its index to the next version.
const char* const* Migrations() {
  static const std::string journal = JournalSchema();
  static const char* const migrations[] = {kFirstSchema, kIndexes, kAlignments, journal.c_str(), kJournalWaitingOnly};
  static_assert(std::size(migrations) == kRecordSchemaVersion);
  return migrations;
}

// The store's statements, each prepared once and kept for the connection's
// life (a history of a big record runs a few of them per visit).
class StatementCache {
 public:
  explicit StatementCache(sqlite3* db) : db_(db) {}
  ~StatementCache() {
    for (auto& [sql, stmt] : prepared_) sqlite3_finalize(stmt);
  }
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;
  sqlite3* db() const { return db_; }
  // The kept statement for sql (a literal), or nullptr when it is in use
  // by a caller further up (a query run inside another's loop).
  sqlite3_stmt* Take(const char* sql) {
    sqlite3_stmt*& stmt = prepared_[sql];
    if (!stmt && sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
      sqlite3_finalize(stmt);
      stmt = nullptr;
      return nullptr;
    }
    if (sqlite3_stmt_busy(stmt)) return nullptr;
    return stmt;
  }

 private:
  sqlite3* db_;
  std::unordered_map<const char*, sqlite3_stmt*> prepared_;
};

// One prepared statement; binds by position from 1, every value a parameter.
class Statement {
 public:
  Statement(StatementCache& cache, const char* sql) : stmt_(cache.Take(sql)) {
    if (!stmt_) {
      owned_ = true;
      sqlite3_prepare_v2(cache.db(), sql, -1, &stmt_, nullptr);
    }
    ok_ = stmt_ != nullptr;
  }
  ~Statement() {
    if (owned_) {
      sqlite3_finalize(stmt_);
    } else {
      sqlite3_reset(stmt_);
      sqlite3_clear_bindings(stmt_);
    }
  }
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
  Statement& Bind(int i, double v) {
    ok_ = ok_ && sqlite3_bind_double(stmt_, i, v) == SQLITE_OK;
    return *this;
  }
  Statement& Bind(int i, const std::optional<double>& v) {
    if (!v) return BindNull(i);
    return Bind(i, *v);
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
  double Real(int col) const { return sqlite3_column_double(stmt_, col); }
  std::optional<double> MaybeReal(int col) const { return IsNull(col) ? std::nullopt : std::optional<double>(Real(col)); }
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
  bool owned_ = false;
  bool ok_ = false;
};

#define VISIT_COLUMNS                                                                                              \
  "id, serial, model_code, model_number, model_description, software_version, variant, program, program_version," \
  " host, login, started, ended"

class SqliteRecordStore : public RecordStore {
 public:
  explicit SqliteRecordStore(sqlite3* db) : db_(db), cache_(std::make_unique<StatementCache>(db)) {}
  ~SqliteRecordStore() override {
    cache_.reset();
    sqlite3_close_v2(db_);
  }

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

  void ObserveStatements(std::function<void(const char* sql)> observer) {
    observer_ = std::move(observer);
    sqlite3_trace_v2(
        db_, SQLITE_TRACE_STMT,
        [](unsigned, void* self, void* stmt, void*) {
          static_cast<SqliteRecordStore*>(self)->observer_(sqlite3_sql(static_cast<sqlite3_stmt*>(stmt)));
          return 0;
        },
        this);
  }

  int64_t Inserted(bool ok) { return Check(ok) ? sqlite3_last_insert_rowid(db_) : 0; }

  int64_t AddVisit(const VisitFacts& v) override {
    Statement s(*cache_,
                "INSERT INTO visit(serial, model_code, model_number, model_description, software_version, variant,"
                " program, program_version, host, login, started) VALUES(?,?,?,?,?,?,?,?,?,?,?)");
    s.Bind(1, v.serial).Bind(2, v.modelCode).Bind(3, v.modelNumber).Bind(4, v.modelDescription);
    if (v.softwareVersion < 0) s.BindNull(5); else s.Bind(5, int64_t{v.softwareVersion});
    if (v.variant < 0) s.BindNull(6); else s.Bind(6, int64_t{v.variant});
    s.Bind(7, v.program).Bind(8, v.programVersion).Bind(9, v.host).Bind(10, v.login).Bind(11, v.started);
    return Inserted(s.Run());
  }
  bool EndVisit(int64_t visit, const std::string& ended) override {
    Statement s(*cache_, "UPDATE visit SET ended = ? WHERE id = ?");
    return Check(s.Bind(1, ended).Bind(2, visit).Run());
  }
  bool AddRead(const ReadRow& r) override {
    Statement s(*cache_, "INSERT INTO block_read(visit, at, address, length, bytes, checksum_ok) VALUES(?,?,?,?,?,?)");
    s.Bind(1, r.visit).Bind(2, r.at).Bind(3, int64_t{r.address}).Bind(4, static_cast<int64_t>(r.bytes.size()));
    s.Bind(5, r.bytes);
    if (r.checksumOk) s.Bind(6, int64_t{*r.checksumOk}); else s.BindNull(6);
    return Check(s.Run());
  }
  int64_t AddWriteIntent(const WriteRow& w) override {
    Statement s(*cache_, "INSERT INTO block_write(visit, at, address, before, written, archive) VALUES(?,?,?,?,?,?)");
    s.Bind(1, w.visit).Bind(2, w.at).Bind(3, int64_t{w.address}).Bind(4, w.before).Bind(5, w.written);
    s.Bind(6, w.archive);
    return Inserted(s.Run());
  }
  bool SetWriteOutcome(int64_t write, const std::string& result, const std::string& readBack,
                       const std::string& finished) override {
    Statement s(*cache_, "UPDATE block_write SET result = ?, read_back = ?, finished = ? WHERE id = ?");
    return Check(s.Bind(1, result).Bind(2, readBack).Bind(3, finished).Bind(4, write).Run());
  }
  int64_t AddKeyingOn(int64_t visit, const std::string& on) override {
    Statement s(*cache_, "INSERT INTO keying(visit, keyed_on) VALUES(?,?)");
    return Inserted(s.Bind(1, visit).Bind(2, on).Run());
  }
  bool SetKeyingOff(int64_t keying, const std::string& off, int64_t durationMs) override {
    Statement s(*cache_, "UPDATE keying SET keyed_off = ?, duration_ms = ? WHERE id = ?");
    return Check(s.Bind(1, off).Bind(2, durationMs).Bind(3, keying).Run());
  }
  bool AddArchive(const ArchiveRow& a) override {
    Statement s(*cache_, "INSERT INTO archive(visit, at, file, sha256, address) VALUES(?,?,?,?,?)");
    return Check(s.Bind(1, a.visit).Bind(2, a.at).Bind(3, a.file).Bind(4, a.sha256).Bind(5, int64_t{a.address}).Run());
  }
  bool AddRestore(const RestoreRow& r) override {
    Statement s(*cache_, "INSERT INTO restore(visit, at, file, sha256, address, outcome) VALUES(?,?,?,?,?,?)");
    s.Bind(1, r.visit).Bind(2, r.at).Bind(3, r.file).Bind(4, r.sha256).Bind(5, int64_t{r.address});
    return Check(s.Bind(6, r.outcome).Run());
  }
  bool AddMismatch(const MismatchRow& m) override {
    Statement s(*cache_, "INSERT INTO checksum_mismatch(visit, at, address, bytes, checksum) VALUES(?,?,?,?,?)");
    s.Bind(1, m.visit).Bind(2, m.at).Bind(3, int64_t{m.address}).Bind(4, m.bytes).Bind(5, int64_t{m.checksum});
    return Check(s.Run());
  }

  bool AddAlignment(const AlignmentRow& a) override {
    Statement s(*cache_,
                "INSERT INTO alignment(visit, at, name, unit, target, tolerance, as_found_value, as_left_value,"
                " as_found_measured, as_left_measured, passed, outcome, instrument, calibration_due, keyed_s)"
                " VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    s.Bind(1, a.visit).Bind(2, a.at).Bind(3, a.name).Bind(4, a.unit).Bind(5, a.target).Bind(6, a.tolerance);
    s.Bind(7, int64_t{a.asFoundValue}).Bind(8, int64_t{a.asLeftValue}).Bind(9, a.asFoundMeasured);
    s.Bind(10, a.asLeftMeasured).Bind(11, int64_t{a.passed}).Bind(12, a.outcome).Bind(13, a.instrument);
    s.Bind(14, a.calibrationDue).Bind(15, a.keyedS);
    const int64_t id = Inserted(s.Run());
    if (id == 0) return false;
    for (const AlignmentStepRow& step : a.steps) {
      Statement t(*cache_, "INSERT INTO alignment_step(alignment, pass, value, measured, keyed_s) VALUES(?,?,?,?,?)");
      t.Bind(1, id).Bind(2, int64_t{step.pass}).Bind(3, int64_t{step.value}).Bind(4, step.measured);
      if (!Check(t.Bind(5, step.keyedS).Run())) return false;
    }
    return true;
  }

  std::vector<WriteRow> UntoldInterruptedWrites(const RecordBytes& serial) override {
    Statement s(*cache_,
                "SELECT w.id, w.visit, w.at, w.address, w.before, w.written, w.archive FROM block_write w"
                " JOIN visit v ON v.id = w.visit WHERE w.result IS NULL AND w.told_in IS NULL"
                " AND v.serial IN (?, ?)"
                // A write of the identity block cut short may have left its new
                // serial number in the radio: the write is that radio's too.
                " UNION SELECT w.id, w.visit, w.at, w.address, w.before, w.written, w.archive FROM block_write w"
                " INDEXED BY block_write_untold WHERE w.result IS NULL AND w.told_in IS NULL AND w.visit > 0"
                " AND w.address = ? AND substr(w.written, 1, ?) IN (?, ?) ORDER BY 1");
    s.Bind(1, serial).Bind(2, Padded(serial)).Bind(3, kIdentityBlockAddress);
    s.Bind(4, kSerialBytes).Bind(5, serial).Bind(6, Padded(serial));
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
      Statement s(*cache_, "UPDATE block_write SET told_in = ? WHERE id = ?");
      if (!Check(s.Bind(1, visit).Bind(2, id).Run())) return false;
    }
    return true;
  }

  bool MarkOtherBenchesWritesTold(const std::vector<WriteRow>& writes, int64_t visit) override {
    for (const WriteRow& w : writes) {
      Statement s(*cache_, "INSERT INTO told_remote(visit, bench, write) VALUES(?,?,?)");
      if (!Check(s.Bind(1, visit).Bind(2, w.bench).Bind(3, w.id).Run())) return false;
    }
    return true;
  }

  // Each query of visits its own statement, so that each finds its rows by
  // its own index (serial, or the time started).
  bool EachVisit(const std::optional<RecordBytes>& serial, const std::string& since,
                 const std::function<bool(const VisitRow&)>& each) override {
    if (serial) {
      Statement s(*cache_, "SELECT " VISIT_COLUMNS " FROM visit WHERE serial IN (?, ?) AND started >= ? ORDER BY id");
      s.Bind(1, Trimmed(*serial)).Bind(2, Padded(*serial)).Bind(3, since);
      return EachRow(s, each);
    }
    if (!since.empty()) {
      // From the first visit started since on, by id as the others: the
      // time index finds where to begin.
      Statement s(*cache_, "SELECT " VISIT_COLUMNS " FROM visit WHERE id >= (SELECT min(id) FROM visit"
                           " WHERE started >= ?1) AND started >= ?1 ORDER BY id");
      s.Bind(1, since);
      return EachRow(s, each);
    }
    Statement s(*cache_, "SELECT " VISIT_COLUMNS " FROM visit ORDER BY id");
    return EachRow(s, each);
  }

  bool EachRow(Statement& s, const std::function<bool(const VisitRow&)>& each) {
    VisitRow v;
    while (s.Step()) {
      ReadVisit(s, v);
      if (!each(v)) return true;
    }
    return Check(s.ok());
  }

  static void ReadVisit(const Statement& s, VisitRow& v) {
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
  }

  bool LoadVisit(int64_t visit, VisitRecord& r) override {
    r = VisitRecord{};
    {
      Statement s(*cache_, "SELECT " VISIT_COLUMNS " FROM visit WHERE id = ?");
      s.Bind(1, visit);
      if (!s.Step()) {
        if (Check(s.ok())) error_ = "no such visit";
        return false;
      }
      ReadVisit(s, r.visit);
    }
    bool ok = true;
    {
      Statement s(*cache_, "SELECT at, address, bytes, checksum_ok FROM block_read WHERE visit = ? ORDER BY id");
      s.Bind(1, visit);
      while (s.Step()) {
        ReadRow x{visit, s.Text(0), static_cast<uint16_t>(s.Int(1)), s.Bytes(2), std::nullopt};
        if (!s.IsNull(3)) x.checksumOk = s.Int(3) != 0;
        r.reads.push_back(std::move(x));
      }
      ok = Check(s.ok()) && ok;
    }
    {
      Statement s(*cache_,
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
      Statement s(*cache_, "SELECT id, keyed_on, keyed_off, duration_ms FROM keying WHERE visit = ? ORDER BY id");
      s.Bind(1, visit);
      while (s.Step()) {
        r.keyings.push_back({s.Int(0), visit, s.Text(1), s.Text(2), s.IsNull(3) ? -1 : s.Int(3)});
      }
      ok = Check(s.ok()) && ok;
    }
    {
      Statement s(*cache_, "SELECT at, file, sha256, address FROM archive WHERE visit = ? ORDER BY id");
      s.Bind(1, visit);
      while (s.Step()) r.archives.push_back({visit, s.Text(0), s.Text(1), s.Text(2), static_cast<uint16_t>(s.Int(3))});
      ok = Check(s.ok()) && ok;
    }
    {
      Statement s(*cache_, "SELECT at, file, sha256, outcome, address FROM restore WHERE visit = ? ORDER BY id");
      s.Bind(1, visit);
      while (s.Step()) {
        r.restores.push_back({visit, s.Text(0), s.Text(1), s.Text(2), s.Text(3), static_cast<uint16_t>(s.Int(4))});
      }
      ok = Check(s.ok()) && ok;
    }
    {
      Statement s(*cache_, "SELECT at, address, bytes, checksum FROM checksum_mismatch WHERE visit = ? ORDER BY id");
      s.Bind(1, visit);
      while (s.Step()) {
        r.mismatches.push_back(
            {visit, s.Text(0), static_cast<uint16_t>(s.Int(1)), s.Bytes(2), static_cast<uint8_t>(s.Int(3))});
      }
      ok = Check(s.ok()) && ok;
    }
    return LoadAlignments(visit, r.alignments) && ok;
  }

  bool LoadAlignments(int64_t visit, std::vector<AlignmentRow>& into) {
    Statement s(*cache_,
                "SELECT id, at, name, unit, target, tolerance, as_found_value, as_left_value, as_found_measured,"
                " as_left_measured, passed, outcome, instrument, calibration_due, keyed_s FROM alignment"
                " WHERE visit = ? ORDER BY id");
    s.Bind(1, visit);
    std::vector<int64_t> ids;
    while (s.Step()) {
      AlignmentRow a;
      ids.push_back(s.Int(0));
      a.visit = visit;
      a.at = s.Text(1);
      a.name = s.Text(2);
      a.unit = s.Text(3);
      a.target = s.Real(4);
      a.tolerance = s.Real(5);
      a.asFoundValue = static_cast<int>(s.Int(6));
      a.asLeftValue = static_cast<int>(s.Int(7));
      a.asFoundMeasured = s.MaybeReal(8);
      a.asLeftMeasured = s.MaybeReal(9);
      a.passed = s.Int(10) != 0;
      a.outcome = s.Text(11);
      a.instrument = s.Text(12);
      a.calibrationDue = s.Text(13);
      a.keyedS = s.Real(14);
      into.push_back(std::move(a));
    }
    if (!Check(s.ok())) return false;
    for (size_t i = 0; i < ids.size(); ++i) {
      Statement t(*cache_, "SELECT pass, value, measured, keyed_s FROM alignment_step WHERE alignment = ? ORDER BY id");
      t.Bind(1, ids[i]);
      while (t.Step()) {
        into[i].steps.push_back({static_cast<int>(t.Int(0)), static_cast<int>(t.Int(1)), t.Real(2), t.Real(3)});
      }
      if (!Check(t.ok())) return false;
    }
    return true;
  }

  // The file's schema version when its schema is exactly the one our
  // migrations make at that version; -1 with the reason kept otherwise.
  int64_t OurVersion() {
    int64_t version = -1;
    error_ = WhyNotOurRecord(db_, &version);
    return error_.empty() ? version : -1;
  }

  // Brings the schema to the current version in one transaction, looking at
  // it again inside it.
  bool Migrate() {
    if (!Begin()) return false;
    const int64_t version = OurVersion();
    bool ok = version >= 0;
    for (int64_t v = version; ok && v < kRecordSchemaVersion; ++v) ok = Exec(Migrations()[v]);
    ok = ok && (version == kRecordSchemaVersion ||
                Exec(("PRAGMA user_version = " + std::to_string(kRecordSchemaVersion)).c_str()));
    if (!ok) {
      Rollback();
      return false;
    }
    return Commit();
  }

  // A bench no server has ever been set for keeps no journal: what it holds
  // is all in the tables, and is made from them when a server is set.
  bool ForgetJournalOnItsOwn() {
    bool served = true;
    {
      Statement s(*cache_, "SELECT served FROM journal_state");
      if (s.Step()) served = s.Int(0) != 0;
      if (!Check(s.ok())) return false;
    }
    return served || Exec("DELETE FROM journal");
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
  std::unique_ptr<StatementCache> cache_;
  std::function<void(const char* sql)> observer_;
  std::string error_;
};

std::unique_ptr<SqliteRecordStore> Open(const std::string& path, int flags, int busyMs, std::string& why) {
  why = RecordFileRefusal(path);
  if (!why.empty()) return nullptr;
  const bool walHeldChanges = RecordJournalHoldsChanges(path, "-wal");
  sqlite3* db = nullptr;
  // A journal to roll back would be rolled back by any open: the file as it
  // lies must be ours first.
  if (RecordJournalHoldsChanges(path, "-journal")) {
    PeekRecordDatabase(path, &db);
    SqliteRecordStore peek(db);
    if (peek.OurVersion() < 0) {
      why = peek.LastError();
      return nullptr;
    }
    db = nullptr;
  }
  if (OpenRecordDatabase(path, flags, &db) != SQLITE_OK) {
    why = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close_v2(db);
    return nullptr;
  }
  sqlite3_extended_result_codes(db, 0);
  sqlite3_busy_timeout(db, busyMs);
  auto store = std::make_unique<SqliteRecordStore>(db);
  // A file that is not our record is refused before anything is written to
  // it, its journal mode included.
  if (store->OurVersion() < 0) {
    why = store->LastError();
    if (walHeldChanges) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    return nullptr;
  }
  return store;
}

}  // namespace

std::string WhyNotOurRecord(sqlite3* db, int64_t* version) {
  sqlite3_stmt* s = nullptr;
  const bool read =
      sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW;
  const int64_t found = read ? sqlite3_column_int64(s, 0) : -1;
  sqlite3_finalize(s);
  if (!read) return db ? sqlite3_errmsg(db) : "out of memory";
  if (found < 0) return "another program's database";
  if (found > kRecordSchemaVersion) return "made by a newer version of the tool (schema " + std::to_string(found) + ")";
  if (version) *version = found;
  return RecordSchemaDifference(db, Migrations(), static_cast<int>(found));
}

const char* RecordMigration(int version) { return Migrations()[version]; }

const std::string& RecordJournalHistory() {
  static const std::string sql = [] {
    std::string all;
    for (const JournalledEvent& e : kJournalledEvents) all += JournalHistoryOf(e);
    return all;
  }();
  return sql;
}

std::unique_ptr<RecordStore> OpenSqliteRecord(const std::string& path, std::string& why,
                                              const SqliteRecordOptions& options) {
  auto store = Open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, options.busyTimeoutMs, why);
  if (!store) return nullptr;
  if (options.statementObserver) store->ObserveStatements(options.statementObserver);
  // The intent of a write must survive a crash or a power cut that follows
  // it at once: every commit reaches the disk. A file the tool may read but
  // not write (read-only file or directory) opens read-only without
  // complaint; the migration's transaction tells it now, not at the first
  // write.
  const bool ok = store->Exec("PRAGMA journal_mode = WAL") && store->Exec("PRAGMA synchronous = FULL") &&
                  store->Exec("PRAGMA foreign_keys = ON") &&
                  (options.maxPageCount == 0 ||
                   store->Exec(("PRAGMA max_page_count = " + std::to_string(options.maxPageCount)).c_str())) &&
                  store->Migrate() && (options.shopServerSet || store->ForgetJournalOnItsOwn());
  if (!ok) {
    why = store->LastError();
    return nullptr;
  }
  return store;
}

std::unique_ptr<RecordStore> OpenSqliteRecordForReading(const std::string& path, std::string& why) {
  // Opened for writing where the file allows it, so that closing takes away
  // the journal files that reading a WAL file makes; nothing is written.
  auto store = Open(path, SQLITE_OPEN_READWRITE, 1000, why);
  if (!store) return nullptr;
  if (!store->Exec("PRAGMA query_only = ON") || !store->Exec("SELECT id FROM visit LIMIT 1")) {
    why = store->LastError();
    return nullptr;
  }
  return store;
}
