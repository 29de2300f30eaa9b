/*
 * Moves the bench's journal to the shop record's server in batches, in the order of their sequence
 * numbers. Pump drives it: it opens the journal, deletes what the server already has, connects,
 * and then takes turns between sending a batch and taking its answer, with one batch under way at
 * a time. sentUpTo_ moves on only after an answer, and events are deleted only up to it. A stop at
 * any point therefore repeats a batch rather than losing one, and the insert skips events the
 * server already holds.
 */
#include "record/journal_forwarder.h"

#include <sqlite3.h>

#include <cstdio>
#include <utility>
#include <vector>

#include "record/journal_events.h"
#include "record/sqlite_record_schema.h"
#include "record/sqlite_record_store.h"

namespace {

sqlite3* Db(void* p) { return static_cast<sqlite3*>(p); }

// One batch of the journal's events in, each kept once (a batch sent again
// after a lost answer adds nothing).
constexpr char kInsertEvents[] =
    "INSERT INTO vxrecord.event(bench, seq, kind, visit, ref, ref_bench, at, address, serial, model_code,"
    " model_number, model_description, software_version, variant, program, program_version, host, login, bytes,"
    " written, file, sha256, result, read_back, checksum_ok, checksum, duration_ms, detail)"
    " SELECT $1, (x->>'seq')::bigint, e->>'kind', (e->>'visit')::bigint, (e->>'ref')::bigint,"
    " CASE WHEN e->>'ref' IS NOT NULL THEN coalesce(e->>'ref_bench', $1) END, e->>'at', (e->>'address')::integer,"
    " decode(e->>'serial', 'hex'), decode(e->>'model_code', 'hex'), e->>'model_number', e->>'model_description',"
    " (e->>'software_version')::integer, (e->>'variant')::integer, e->>'program', e->>'program_version',"
    " e->>'host', e->>'login', decode(e->>'bytes', 'hex'), decode(e->>'written', 'hex'), e->>'file',"
    " e->>'sha256', e->>'result', e->>'read_back', (e->>'checksum_ok')::boolean, (e->>'checksum')::integer,"
    " (e->>'duration_ms')::bigint, CASE WHEN e->>'kind' = 'alignment' THEN e END"
    " FROM jsonb_array_elements($2::jsonb) AS x, LATERAL (SELECT x->'e' AS e) AS y"
    " ORDER BY (x->>'seq')::bigint ON CONFLICT (bench, seq) DO NOTHING";

// The length of the UTF-8 sequence at s[i] that PostgreSQL takes, or 0.
size_t Utf8Length(const std::string& s, size_t i) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  if (c < 0x80) return 1;
  size_t n = 0;
  unsigned min = 0;
  // C0 and C1 could only begin overlong forms, and bytes from F5 up would pass 10FFFF, so none of
  // them starts a sequence.
  if (c >= 0xC2 && c <= 0xDF) n = 2, min = 0x80;
  else if (c >= 0xE0 && c <= 0xEF) n = 3, min = 0x800;
  else if (c >= 0xF0 && c <= 0xF4) n = 4, min = 0x10000;
  else return 0;
  if (i + n > s.size()) return 0;
  // The shift leaves the lead byte's payload bits: 5, 4 or 3 of them for n = 2, 3 or 4. E2 82 AC
  // gives 2, then 82, then 20AC (hex).
  unsigned cp = c & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (b(i + k) & 0x3F);
  }
  // Refuses overlong forms (E0 80 80 decodes to 0, below 0x800) and surrogates (ED A0 80 decodes
  // to D800), which are not valid UTF-8.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

// Expects JSON text and keeps it valid. What the server would refuse becomes visible text instead:
// a stray byte FF ends up in the stored string as a backslash followed by xFF.
std::string JsonFitForServer(const std::string& json) {
  std::string out;
  out.reserve(json.size());
  for (size_t i = 0; i < json.size();) {
    // PostgreSQL's jsonb cannot hold the character U+0000, even escaped, and one such escape would
    // make the whole batch fail.
    if (json.compare(i, 6, "\\u0000") == 0) {
      out += "\\\\x00";
      i += 6;
      continue;
    }
    // An escape is copied as a pair, so that the second half of an escaped backslash followed by
    // the letters u0000 is not taken for the start of a NUL escape.
    if (json[i] == '\\' && i + 1 < json.size()) {
      out.append(json, i, 2);
      i += 2;
      continue;
    }
    const size_t n = Utf8Length(json, i);
    if (n == 0) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\\\x%02X", static_cast<unsigned char>(json[i]));
      out += escaped;
      ++i;
      continue;
    }
    out.append(json, i, n);
    i += n;
  }
  return out;
}

JournalForwarder::JournalForwarder(std::string journalPath, std::string server, ForwarderOptions options)
    : path_(std::move(journalPath)), options_(std::move(options)) {
  session_.Configure(server, options_.statementTimeoutMs);
}

JournalForwarder::~JournalForwarder() {
  // Finalized before the close; sqlite3_close_v2 would otherwise keep the connection alive for as
  // long as a statement remained.
  for (auto& [name, s] : eventStatements_) sqlite3_finalize(s);
  sqlite3_close_v2(Db(db_));
}

// May be called again at will. db_ is set only when every step has succeeded, and each failure
// closes its own handle, so the next call starts afresh.
bool JournalForwarder::OpenJournal() {
  if (db_) return true;
  sqlite3* db = nullptr;
  if (OpenRecordDatabase(path_, SQLITE_OPEN_READWRITE, &db) != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails. It carries the message, so it is
    // read before the close.
    error_ = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close_v2(db);
    return false;
  }
  // The journal is the record's own file, and only ours is sent on.
  if (const std::string why = WhyNotOurRecord(db); !why.empty()) {
    error_ = why;
    sqlite3_close_v2(db);
    return false;
  }
  // Never wait for the bench's own writes for long: the next pump comes soon.
  sqlite3_busy_timeout(db, 50);
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT id FROM bench_identity", -1, &s, nullptr) == SQLITE_OK &&
      sqlite3_step(s) == SQLITE_ROW) {
    bench_ = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
  }
  sqlite3_finalize(s);
  if (bench_.empty()) {
    error_ = "the journal has no bench id";
    sqlite3_close_v2(db);
    return false;
  }
  if (!JournalWholeHistory(db)) {
    error_ = sqlite3_errmsg(db);
    sqlite3_close_v2(db);
    return false;
  }
  db_ = db;
  return true;
}

// The bench's first server: the journal a bench on its own did not keep is
// made again from the record's tables, all of it, before anything is sent
// (so that no event can be on the server under another number).
bool JournalForwarder::JournalWholeHistory(sqlite3* db) {
  sqlite3_stmt* s = nullptr;
  bool served = true;
  if (sqlite3_prepare_v2(db, "SELECT served FROM journal_state", -1, &s, nullptr) == SQLITE_OK &&
      sqlite3_step(s) == SQLITE_ROW) {
    served = sqlite3_column_int(s, 0) != 0;
  }
  sqlite3_finalize(s);
  if (served) return true;
  // The deletion, the rebuilt events and the served mark are one transaction: after a failure
  // served is still 0 and the next OpenJournal does it all again. IMMEDIATE takes the write lock
  // before anything is deleted.
  const std::string sql = "BEGIN IMMEDIATE; DELETE FROM journal;" + RecordJournalHistory() +
                          "UPDATE journal_state SET served = 1; COMMIT;";
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) return true;
  // Autocommit is still on when BEGIN itself failed, and then there is nothing to roll back.
  if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  return false;
}

const std::string& JournalForwarder::BenchId() {
  OpenJournal();
  return bench_;
}

// Counts the batch under way as well, since sentUpTo_ moves only with its answer. -1 means that
// the journal could not be opened or counted, which is not the same as empty.
int64_t JournalForwarder::Waiting() {
  if (!OpenJournal()) return -1;
  sqlite3_stmt* s = nullptr;
  int64_t n = -1;
  if (sqlite3_prepare_v2(Db(db_), "SELECT count(*) FROM journal WHERE seq > ?", -1, &s, nullptr) ==
      SQLITE_OK) {
    sqlite3_bind_int64(s, 1, sentUpTo_);
    if (sqlite3_step(s) == SQLITE_ROW) n = sqlite3_column_int64(s, 0);
  }
  sqlite3_finalize(s);
  return n;
}

bool JournalForwarder::TakeNewOutage() { return std::exchange(newOutage_, false); }

// The session stays the forwarder's own; nullptr while it is not connected or a batch still awaits
// its answer.
PgSession* JournalForwarder::IdleSession() {
  return session_.Connected() && !session_.Busy() ? &session_ : nullptr;
}

// newOutage_ is raised once per outage: outageTold_ holds it back on further failures until
// TakeAnswer sees a batch through.
void JournalForwarder::Fail(const std::string& why) {
  error_ = why;
  retryAtMs_ = PgClockMs() + static_cast<uint64_t>(options_.retryMs);
  offline_ = true;
  if (!outageTold_) newOutage_ = outageTold_ = true;
}

// While the deletion fails marked_ stays false, and Pump sends nothing more until it has gone
// through.
bool JournalForwarder::ForgetSent() {
  if (marked_) return true;
  sqlite3_stmt* s = nullptr;
  bool ok = sqlite3_prepare_v2(Db(db_), "DELETE FROM journal WHERE seq <= ?", -1, &s, nullptr) ==
            SQLITE_OK;
  ok = ok && sqlite3_bind_int64(s, 1, sentUpTo_) == SQLITE_OK && sqlite3_step(s) == SQLITE_DONE;
  sqlite3_finalize(s);
  marked_ = ok;
  return ok;
}

// One event of the journal as the server takes it; "" when its row cannot be read.
std::string JournalForwarder::EventJson(const std::string& name, int64_t row) {
  // A reference into the map, so the statement prepared below is kept for the next event of this
  // name. The name is the journal's, not the server's kind: "told_remote" is looked up here but
  // goes out as "told".
  sqlite3_stmt*& s = eventStatements_[name];
  if (!s) {
    for (const JournalledEvent& e : kJournalledEvents) {
      if (name != e.name) continue;
      const std::string sql = std::string("SELECT json_object('kind','") + e.kind + "'," + e.fields + ") FROM " +
                              e.table + " WHERE id = ?";
      sqlite3_prepare_v3(Db(db_), sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
    }
    if (!s) return "";
  }
  sqlite3_reset(s);
  sqlite3_bind_int64(s, 1, row);
  std::string json;
  if (sqlite3_step(s) == SQLITE_ROW) json = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
  // Reset at once, as a statement left in mid-step would hold its read lock on the journal.
  sqlite3_reset(s);
  return JsonFitForServer(json);
}

// Reads the next batch and sends it; false when there is none or it could not go.
bool JournalForwarder::SendBatch() {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(Db(db_), "SELECT seq, kind, row FROM journal WHERE seq > ? ORDER BY seq LIMIT ?",
                         -1, &s, nullptr) != SQLITE_OK) {
    error_ = sqlite3_errmsg(Db(db_));
    sqlite3_finalize(s);
    return false;
  }
  sqlite3_bind_int64(s, 1, sentUpTo_);
  sqlite3_bind_int(s, 2, options_.batchSize);
  std::vector<std::pair<int64_t, std::pair<std::string, int64_t>>> events;
  while (sqlite3_step(s) == SQLITE_ROW) {
    events.push_back({sqlite3_column_int64(s, 0),
                      {reinterpret_cast<const char*>(sqlite3_column_text(s, 1)), sqlite3_column_int64(s, 2)}});
  }
  sqlite3_finalize(s);
  if (events.empty()) return false;
  std::string batch = "[";
  for (const auto& [seq, event] : events) {
    const std::string json = EventJson(event.first, event.second);
    if (json.empty()) {
      // The batch stops here instead of leaving the event out: the answer confirms everything up
      // to the batch's last number, so an event left out would be deleted without having been
      // sent.
      Fail("journal event " + std::to_string(seq) + " cannot be read");
      return false;
    }
    if (batch.size() > 1) batch += ',';
    batch += "{\"seq\":" + std::to_string(seq) + ",\"e\":" + json + "}";
  }
  batch += "]";
  if (options_.beforeSend && !options_.beforeSend()) return false;
  if (!session_.Send(kInsertEvents, {{bench_}, {batch}})) {
    Fail(session_.LastError());
    return false;
  }
  inFlightUpTo_ = events.back().first;
  sentAtMs_ = PgClockMs();
  return true;
}

void JournalForwarder::Pump(int waitMs) {
  const uint64_t deadline = PgClockMs() + static_cast<uint64_t>(waitMs < 0 ? 0 : waitMs);
  const auto remaining = [&] { return static_cast<int>(deadline > PgClockMs() ? deadline - PgClockMs() : 0); };
  if (!OpenJournal()) return;
  if (!ForgetSent()) return;
  if (!session_.Connected()) {
    // The retry time holds back only a new attempt; a connection already being made is carried on
    // with at each Pump.
    if (!session_.Connecting() && PgClockMs() < retryAtMs_) return;
    if (!session_.Connect(remaining())) {
      if (!session_.Connecting()) Fail(session_.LastError());
      return;
    }
  }
  // An answer is taken before the next batch goes out. With a batch size of 50 and 120 events
  // waiting, it sends 50, 50 and 20, then finds none and returns. When the time runs out first, a
  // later Pump picks up the answer.
  while (!session_.Busy() || TakeAnswer(remaining())) {
    if (!SendBatch()) return;
  }
}

// The answer to the batch under way, within waitMs; true once the server
// committed it and the journal knows.
bool JournalForwarder::TakeAnswer(int waitMs) {
  bool failed = false;
  std::optional<PgRows> rows = session_.Answer(waitMs, failed);
  if (!rows) {
    if (failed) {
      Fail(session_.LastError());
    } else if (PgClockMs() - sentAtMs_ > static_cast<uint64_t>(options_.statementTimeoutMs) + 1000) {
      session_.Drop("the server did not answer in time");
      Fail(session_.LastError());
    }
    return false;
  }
  // A false here leaves sentUpTo_ where it was, so the same batch is sent again later.
  if (options_.afterCommit && !options_.afterCommit()) {
    session_.Drop("stopped after the server's commit");
    return false;
  }
  sentUpTo_ = inFlightUpTo_;
  marked_ = false;
  offline_ = outageTold_ = false;
  return ForgetSent();
}

// Pumps at least once, even with no time given. It gives up before the deadline when the forwarder
// is offline, without waiting for the retry time.
bool JournalForwarder::Drain(int waitMs) {
  const uint64_t deadline = PgClockMs() + static_cast<uint64_t>(waitMs < 0 ? 0 : waitMs);
  for (;;) {
    const uint64_t now = PgClockMs();
    Pump(static_cast<int>(deadline > now ? deadline - now : 0));
    if (Waiting() == 0 && !session_.Busy()) return true;
    if (offline_ || PgClockMs() >= deadline) return false;
  }
}
