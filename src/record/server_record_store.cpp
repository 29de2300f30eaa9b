/*
 * Reads the shop record from a PostgreSQL server behind the RecordStore interface and refuses the
 * operations that would change it. Reads go through Query, which connects when needed and leaves
 * the reason of a failure in error_; the rows then become the record's structs, and Believed turns
 * down a result with a field of the wrong kind. EachVisit walks the visits inside a transaction,
 * and its callback may call LoadVisit on the same session. LoadVisit rebuilds one visit from its
 * event rows and then adds the alignments from their JSON detail.
 */
#include "record/server_record_store.h"

#include <functional>
#include <map>
#include <utility>

namespace {

// Any bench may insert events, of any size: every field is read cut to what
// a bench of ours ever writes into it (a few dozen letters, a block of
// memory), so that one huge row costs the reader no more than a true one.
// A number is cut only past 400 characters, where what is left is out of a
// double's range or only more digits of the same value.
constexpr char kVisits[] =
    "SELECT v.id, left(v.bench, 256), v.bench_visit, substring(v.serial FROM 1 FOR 64),"
    " substring(v.model_code FROM 1 FOR 64), left(v.model_number, 256), left(v.model_description, 256),"
    " v.software_version, v.variant, left(v.program, 256), left(v.program_version, 256), left(v.host, 256),"
    " left(v.login, 256), left(v.started, 64), left(v.ended, 64) FROM vxrecord.visit v";
// A serial number as given and blank padded (the radio's ten bytes).
constexpr char kOfSerial[] = " WHERE ($1::bytea IS NULL OR v.serial = $1 OR v.serial = $2) AND v.started >= $3"
                             " ORDER BY v.started, v.id";

// Built from the iterators, not from a C string, so a zero byte inside a serial number does not
// cut it short.
PgParam Binary(const RecordBytes& b) { return {.value = std::string(b.begin(), b.end()), .binary = true}; }
PgParam Number(int64_t n) { return {std::to_string(n)}; }

RecordBytes Trimmed(RecordBytes s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == 0)) s.pop_back();
  return s;
}
// Trims first, so that zero padding turns into blanks too: "123" followed by two zero bytes
// becomes "123" and seven blanks. A serial longer than ten bytes is only trimmed.
RecordBytes Padded(RecordBytes s) {
  s = Trimmed(std::move(s));
  while (s.size() < 10) s.push_back(' ');
  return s;
}

class ServerRecordStore : public RecordStore {
 public:
  // The session is borrowed and must outlive the store. waitMs is handed anew to each Connect and
  // each Run, so a call with several statements can wait more than once.
  ServerRecordStore(PgSession& session, int waitMs) : session_(session), waitMs_(waitMs) {}

  const std::string& LastError() const override { return error_; }
  bool Begin() override { return ReadOnly(); }
  bool Commit() override { return ReadOnly(); }
  // Leaves error_ alone, so the reason a refused Begin gave can still be read after it.
  void Rollback() override {}
  // The false of ReadOnly converts to 0 here, which is the interface's answer for a row that was
  // not added.
  int64_t AddVisit(const VisitFacts&) override { return ReadOnly(); }
  bool EndVisit(int64_t, const std::string&) override { return ReadOnly(); }
  bool AddRead(const ReadRow&) override { return ReadOnly(); }
  int64_t AddWriteIntent(const WriteRow&) override { return ReadOnly(); }
  bool SetWriteOutcome(int64_t, const std::string&, const std::string&, const std::string&) override {
    return ReadOnly();
  }
  int64_t AddKeyingOn(int64_t, const std::string&) override { return ReadOnly(); }
  bool SetKeyingOff(int64_t, const std::string&, int64_t) override { return ReadOnly(); }
  bool AddArchive(const ArchiveRow&) override { return ReadOnly(); }
  bool AddRestore(const RestoreRow&) override { return ReadOnly(); }
  bool AddMismatch(const MismatchRow&) override { return ReadOnly(); }
  bool AddAlignment(const AlignmentRow&) override { return ReadOnly(); }
  bool MarkWritesTold(const std::vector<int64_t>&, int64_t) override { return ReadOnly(); }
  bool MarkOtherBenchesWritesTold(const std::vector<WriteRow>&, int64_t) override { return ReadOnly(); }

  // The ids in these rows are the bench's own, so a write is named by bench and id together. An
  // empty list means either none or a failure; LastError() is empty in the first case, because
  // Query clears it.
  std::vector<WriteRow> UntoldInterruptedWrites(const RecordBytes& serial) override {
    std::vector<WriteRow> rows;
    std::optional<PgRows> r = Query(
        "SELECT left(w.bench, 256), w.bench_write, w.bench_visit, left(w.at, 64), w.address,"
        " substring(w.before FROM 1 FOR 4096), substring(w.written FROM 1 FOR 4096), left(w.archive, 256)"
        " FROM vxrecord.block_write w JOIN vxrecord.visit v ON v.bench = w.bench AND v.bench_visit = w.bench_visit"
        " WHERE w.result IS NULL AND NOT w.told AND (v.serial = $1 OR v.serial = $2) ORDER BY w.id LIMIT 1000",
        {Binary(Trimmed(serial)), Binary(Padded(serial))});
    // A failed query makes no pass through the loop, and Believed below then answers false with
    // the reason kept.
    for (int i = 0; r && i < r->Count(); ++i) {
      WriteRow w;
      w.bench = r->Text(i, 0);
      w.id = r->Int(i, 1);
      w.visit = r->Int(i, 2);
      w.at = r->Text(i, 3);
      w.address = static_cast<uint16_t>(r->Int(i, 4));
      w.before = r->Bytes(i, 5);
      w.written = r->Bytes(i, 6);
      w.archive = r->Text(i, 7);
      rows.push_back(std::move(w));
    }
    if (!Believed(r)) rows.clear();
    return rows;
  }

  // Through a cursor, a page at a time, so that a record of any size is
  // read in the same memory and each may load its visit meanwhile.
  bool EachVisit(const std::optional<RecordBytes>& serial, const std::string& since,
                 const std::function<bool(const VisitRow&)>& each) override {
    // A null first parameter makes the IS NULL test in kOfSerial true, so visits of all serial
    // numbers pass and the second parameter no longer matters.
    const PgParam noSerial = {.value = "", .binary = true, .null = true};
    // since is compared as text, which follows time because the format runs from year to second. A
    // date alone works: "2024-05-01" lets "2024-05-01 00:00:00" through, the longer text being the
    // greater.
    std::vector<PgParam> params = {noSerial, noSerial, {since}};
    if (serial) params[0] = Binary(Trimmed(*serial)), params[1] = Binary(Padded(*serial));
    // A cursor declared like this lives only as long as its transaction, so BEGIN has to come
    // first. When it fails there is nothing to end.
    if (!Query("BEGIN READ ONLY", {})) return false;
    bool ok = Query(std::string("DECLARE visits NO SCROLL CURSOR FOR ") + kVisits + kOfSerial, params).has_value();
    for (bool more = ok; more;) {
      // An empty page ends the walk: 450 visits take four fetches, of 200, 200, 50 and 0 rows.
      // Should the session have to reconnect in between, the cursor is gone with the old
      // connection, and the FETCH fails instead of starting over.
      const std::optional<PgRows> page = Query("FETCH 200 FROM visits", {});
      const std::vector<VisitRow> visits = VisitRows(page);
      // Only the page decides ok, not what the callback did with a visit. A malformed page has
      // already come back from VisitRows as an empty list, so none of its visits reaches the
      // callback.
      ok = page.has_value() && !page->Malformed();
      more = ok && page->Count() > 0;
      for (const VisitRow& v : visits) {
        // A callback that has seen enough stops both loops but leaves ok true, since stopping
        // early is no failure.
        if (!each(v)) {
          more = false;
          break;
        }
      }
    }
    // The reason a page or a visit loaded on the way was refused outlives
    // the end of the transaction.
    const std::string why = error_;
    // Query clears error_ on entry, hence the copy in why. One of the two statements has to run on
    // every way out of the loop, or the session would stay inside the transaction.
    Query(ok ? "COMMIT" : "ROLLBACK", {});
    if (!why.empty()) error_ = why;
    return ok;
  }

  // visit is the shop record's own id, while events are filed under the bench and that bench's
  // visit number; the visit row is therefore read first to learn both. After a false answer record
  // may be partly filled.
  bool LoadVisit(int64_t visit, VisitRecord& record) override {
    record = VisitRecord{};
    std::vector<VisitRow> found = VisitRows(Query(std::string(kVisits) + " WHERE v.id = $1", {Number(visit)}));
    if (found.empty()) {
      // A query that failed or was not believed has left its own reason; only a clean answer
      // without rows gets this one.
      if (error_.empty()) error_ = "no such visit";
      return false;
    }
    record.visit = found[0];
    // The order by seq matters: an outcome or a de-keying is matched only to a write or keying
    // already met in the loop.
    std::optional<PgRows> r =
        Query("SELECT kind, ref, left(at, 64), address, substring(bytes FROM 1 FOR 4096),"
              " substring(written FROM 1 FOR 4096), left(file, 256), left(sha256, 256), left(result, 256),"
              " left(read_back, 256), checksum_ok, checksum, duration_ms"
              " FROM vxrecord.event WHERE bench = $1 AND visit = $2 ORDER BY seq LIMIT 100000",
              {{record.visit.bench}, Number(record.visit.benchVisit)});
    if (!r) return false;
    // From the event's ref to the place in the vector. Places stay right when push_back moves the
    // elements, where pointers would not.
    std::map<int64_t, size_t> writes, keyings;
    for (int i = 0; i < r->Count(); ++i) {
      const std::string kind = r->Text(i, 0), at = r->Text(i, 2);
      const int64_t ref = r->Int(i, 1);
      const auto address = static_cast<uint16_t>(r->Int(i, 3));
      if (kind == "read") {
        ReadRow x{visit, at, address, r->Bytes(i, 4), std::nullopt};
        // PostgreSQL writes a true boolean as "t". A null leaves checksumOk empty, which keeps
        // "not checked" apart from "wrong".
        if (!r->IsNull(i, 10)) x.checksumOk = r->Text(i, 10) == "t";
        record.reads.push_back(std::move(x));
      } else if (kind == "write") {
        WriteRow w;
        w.id = ref;
        w.visit = visit;
        w.bench = record.visit.bench;
        w.at = at;
        w.address = address;
        w.before = r->Bytes(i, 4);
        w.written = r->Bytes(i, 5);
        w.archive = r->Text(i, 6);
        writes[ref] = record.writes.size();
        record.writes.push_back(std::move(w));
      } else if (kind == "write_outcome" && writes.contains(ref)) {
        // The contains test in the condition keeps the [] lookup from inserting place 0 for an
        // unknown ref, which would give the outcome to the first write. An outcome without its
        // write is skipped, and a write without outcome keeps result empty.
        WriteRow& w = record.writes[writes[ref]];
        w.result = r->Text(i, 8);
        w.readBack = r->Text(i, 9);
        w.finished = at;
      } else if (kind == "keying_on") {
        keyings[ref] = record.keyings.size();
        // The empty off time and -1 stay unless a keying_off with the same ref follows.
        record.keyings.push_back({ref, visit, at, "", -1});
      } else if (kind == "keying_off" && keyings.contains(ref)) {
        KeyingRow& k = record.keyings[keyings[ref]];
        k.off = at;
        k.durationMs = r->Int(i, 12);
      } else if (kind == "archive") {
        record.archives.push_back({visit, at, r->Text(i, 6), r->Text(i, 7), address});
      } else if (kind == "restore") {
        record.restores.push_back({visit, at, r->Text(i, 6), r->Text(i, 7), r->Text(i, 8), address});
      } else if (kind == "mismatch") {
        record.mismatches.push_back({visit, at, address, r->Bytes(i, 4), static_cast<uint8_t>(r->Int(i, 11))});
      }
    }
    // Believed comes first because the queries in LoadAlignments would clear its reason. Alignment
    // events match no branch above and are read there.
    return Believed(r) && LoadAlignments(record);
  }

 private:
  // Takes two queries, one for the alignments and one for their steps, joined here by the event's
  // seq. It appends to record, which LoadVisit has emptied, and needs record.visit filled in.
  bool LoadAlignments(VisitRecord& record) {
    const std::vector<PgParam> visit = {{record.visit.bench}, Number(record.visit.benchVisit)};
    std::optional<PgRows> a = Query(
        "SELECT seq, left(detail->>'at', 64), left(detail->>'name', 256), left(detail->>'unit', 256),"
        " left(detail->>'target', 400), left(detail->>'tolerance', 400), left(detail->>'as_found_value', 400),"
        " left(detail->>'as_left_value', 400), left(detail->>'as_found_measured', 400),"
        " left(detail->>'as_left_measured', 400), left(detail->>'passed', 400), left(detail->>'outcome', 256),"
        " left(detail->>'instrument', 256), left(detail->>'calibration_due', 64), left(detail->>'keyed_s', 400)"
        " FROM vxrecord.event WHERE bench = $1 AND visit = $2 AND kind = 'alignment' ORDER BY seq LIMIT 1000",
        visit);
    if (!a) return false;
    if (a->Count() == 0) return true;
    // A key missing from the JSON arrives as null and counts as 0 in the fields that have no "not
    // measured" state.
    const auto real = [](const PgRows& r, int row, int col) { return r.IsNull(row, col) ? 0.0 : r.Real(row, col); };
    std::map<int64_t, size_t> bySeq;
    for (int i = 0; i < a->Count(); ++i) {
      AlignmentRow x;
      x.visit = record.visit.id;
      x.at = a->Text(i, 1);
      x.name = a->Text(i, 2);
      x.unit = a->Text(i, 3);
      x.target = real(*a, i, 4);
      x.tolerance = real(*a, i, 5);
      x.asFoundValue = a->IsNull(i, 6) ? -1 : static_cast<int>(a->Int(i, 6));
      x.asLeftValue = a->IsNull(i, 7) ? -1 : static_cast<int>(a->Int(i, 7));
      // Left empty when null, so that a missing measurement is not taken for a measured 0.
      if (!a->IsNull(i, 8)) x.asFoundMeasured = real(*a, i, 8);
      if (!a->IsNull(i, 9)) x.asLeftMeasured = real(*a, i, 9);
      // This is text out of JSON, not a boolean column as checksum_ok is: 1 counts as passed,
      // while a JSON true would arrive as "true" and count as not passed.
      x.passed = a->Text(i, 10) == "1";
      x.outcome = a->Text(i, 11);
      x.instrument = a->Text(i, 12);
      x.calibrationDue = a->Text(i, 13);
      x.keyedS = real(*a, i, 14);
      bySeq[a->Int(i, 0)] = record.alignments.size();
      record.alignments.push_back(std::move(x));
    }
    // WITH ORDINALITY numbers the array's elements from 1, which keeps the steps in their order
    // and caps each alignment at 1000. An alignment without steps gives no row here but is already
    // in record from the first query.
    std::optional<PgRows> s = Query(
        "SELECT e.seq, left(s->>'pass', 400), left(s->>'value', 400), left(s->>'measured', 400), left(s->>'keyed_s', 400)"
        " FROM vxrecord.event e CROSS JOIN LATERAL jsonb_array_elements(e.detail->'steps') WITH ORDINALITY AS t(s, n)"
        " WHERE e.bench = $1 AND e.visit = $2 AND e.kind = 'alignment' AND t.n <= 1000 ORDER BY e.seq, t.n LIMIT 100000",
        visit);
    for (int i = 0; s && i < s->Count(); ++i) {
      const auto of = bySeq.find(s->Int(i, 0));
      // The first query stops at 1000 alignments and this one does not, so steps may turn up whose
      // alignment was not loaded.
      if (of == bySeq.end()) continue;
      record.alignments[of->second].steps.push_back(
          {static_cast<int>(s->Int(i, 1)), static_cast<int>(s->Int(i, 2)), real(*s, i, 3), real(*s, i, 4)});
    }
    return Believed(a) && Believed(s);
  }

  // Rows with a field that is not what was asked for are not the shop
  // record's: the reader is told so, and nothing of them is shown as a visit.
  bool Believed(const std::optional<PgRows>& r) {
    // Query has already set the reason for a missing result, so it is not overwritten.
    if (!r) return false;
    if (r->Malformed()) error_ = "the shop record's server sent a value that is not of its kind";
    return !r->Malformed();
  }

  template <typename T = bool>
  T ReadOnly() {
    error_ = "the shop record is written only by each bench's journal";
    return T{};
  }

  // Clears the last reason first, so after a call error_ is empty exactly when the statement ran,
  // provided a failing session gives a reason. A lost connection is made again here, without what
  // belonged to the old one, such as an open transaction.
  std::optional<PgRows> Query(const std::string& sql, const std::vector<PgParam>& params) {
    error_.clear();
    if (!session_.Connected() && !session_.Connect(waitMs_)) {
      error_ = session_.LastError();
      return std::nullopt;
    }
    std::optional<PgRows> rows = session_.Run(sql, params, waitMs_);
    if (!rows) error_ = session_.LastError();
    return rows;
  }

  // The column numbers follow the SELECT list of kVisits; a column added or moved there must be
  // changed here too. One malformed field drops the whole list, not just its row.
  std::vector<VisitRow> VisitRows(const std::optional<PgRows>& r) {
    std::vector<VisitRow> rows;
    for (int i = 0; r && i < r->Count(); ++i) {
      VisitRow v;
      v.id = r->Int(i, 0);
      v.bench = r->Text(i, 1);
      v.benchVisit = r->Int(i, 2);
      v.serial = r->Bytes(i, 3);
      v.modelCode = r->Bytes(i, 4);
      v.modelNumber = r->Text(i, 5);
      v.modelDescription = r->Text(i, 6);
      // Null becomes -1, the record's mark for an identity byte that was not read.
      v.softwareVersion = r->IsNull(i, 7) ? -1 : static_cast<int>(r->Int(i, 7));
      v.variant = r->IsNull(i, 8) ? -1 : static_cast<int>(r->Int(i, 8));
      v.program = r->Text(i, 9);
      v.programVersion = r->Text(i, 10);
      v.host = r->Text(i, 11);
      v.login = r->Text(i, 12);
      v.started = r->Text(i, 13);
      v.ended = r->Text(i, 14);
      rows.push_back(std::move(v));
    }
    if (r && !Believed(r)) rows.clear();
    return rows;
  }

  PgSession& session_;
  int waitMs_;
  // One reason for the whole store: a LoadVisit called from within EachVisit overwrites it as
  // well.
  std::string error_;
};

// The same store for a caller that has no session of its own to keep alive: it holds the session
// for as long as it lives.
class OwnedServerRecordStore : public ServerRecordStore {
 public:
  // The base is built before owned_, so it takes its reference while session still holds the
  // object. The move then hands over only the pointer; the object stays where it is and the
  // reference stays valid.
  OwnedServerRecordStore(std::unique_ptr<PgSession> session, int waitMs)
      : ServerRecordStore(*session, waitMs), owned_(std::move(session)) {}

 private:
  std::unique_ptr<PgSession> owned_;
};

}  // namespace

// Does not connect yet: the first read does, if the session is not connected by then. The caller
// keeps the session alive longer than the store.
std::unique_ptr<RecordStore> ServerRecordOver(PgSession& session, int waitMs) {
  return std::make_unique<ServerRecordStore>(session, waitMs);
}

// Connects at once, so an unreachable server shows here as nullptr with the reason in why, and not
// at the first read. On success why is left untouched.
std::unique_ptr<RecordStore> OpenServerRecord(const std::string& server, int waitMs, std::string& why) {
  auto session = std::make_unique<PgSession>();
  session->Configure(server, waitMs);
  if (!session->Connect(waitMs)) {
    why = session->LastError();
    return nullptr;
  }
  return std::make_unique<OwnedServerRecordStore>(std::move(session), waitMs);
}
