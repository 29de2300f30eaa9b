#include "record/sqlite_record_schema.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <tuple>
#include <vector>

#include "platform/regular_file.h"

namespace {

struct SchemaRow {
  std::string type, name, table, sql;
  bool operator==(const SchemaRow& o) const {
    return std::tie(type, name, table, sql) == std::tie(o.type, o.name, o.table, o.sql);
  }
};

std::string Column(sqlite3_stmt* s, int col) {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
  return p ? p : "";
}

// The statistics tables are SQLite's own (ANALYZE, PRAGMA optimize) and run
// nothing; everything else in the schema counts.
bool ReadSchema(sqlite3* db, std::vector<SchemaRow>& rows) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db,
                         "SELECT type, name, tbl_name, sql FROM sqlite_master"
                         " WHERE name NOT GLOB 'sqlite_stat[1-4]' ORDER BY type, name",
                         -1, &s, nullptr) != SQLITE_OK) {
    return false;
  }
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) rows.push_back({Column(s, 0), Column(s, 1), Column(s, 2), Column(s, 3)});
  sqlite3_finalize(s);
  return rc == SQLITE_DONE;
}

bool ExpectedSchema(const char* const* migrations, int version, std::vector<SchemaRow>& rows) {
  sqlite3* db = nullptr;
  bool ok = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
  for (int v = 0; ok && v < version; ++v) ok = sqlite3_exec(db, migrations[v], nullptr, nullptr, nullptr) == SQLITE_OK;
  ok = ok && ReadSchema(db, rows);
  sqlite3_close_v2(db);
  return ok;
}

bool Holds(const std::vector<SchemaRow>& rows, const SchemaRow& row) {
  for (const SchemaRow& r : rows) {
    if (r == row) return true;
  }
  return false;
}

std::string KindOf(const SchemaRow& row, const std::vector<SchemaRow>& expected) {
  if (row.type == "trigger") return "a trigger";
  if (row.type == "view") return "a view";
  if (row.type == "index") return "an index";
  for (const SchemaRow& e : expected) {
    if (e.type == row.type && e.name == row.name) return "a changed table";
  }
  return "a table";
}

}  // namespace

std::string RecordFileRefusal(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    const std::string kind = NotRegularFileKindNoFollow(path + suffix);
    if (!kind.empty()) return std::string(*suffix ? "its journal" : "it") + " is " + kind + ", not a file";
  }
  return "";
}

bool RecordWalHoldsChanges(const std::string& path) {
  struct stat st {};
  return ::lstat((path + "-wal").c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

int OpenRecordDatabase(const std::string& path, int flags, sqlite3** db) {
  // The folder is the technician's choice and may be reached through a link;
  // the file itself may not be one, which SQLite checks at every open.
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  char resolved[PATH_MAX];
  const std::string file = ::realpath(folder.c_str(), resolved)
                               ? std::string(resolved) + "/" + path.substr(slash == std::string::npos ? 0 : slash + 1)
                               : path;
  const int rc = sqlite3_open_v2(file.c_str(), db, flags | SQLITE_OPEN_NOFOLLOW, nullptr);
  if (rc != SQLITE_OK || !*db) return rc;
  sqlite3_db_config(*db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(*db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  return sqlite3_exec(*db, "PRAGMA trusted_schema = OFF", nullptr, nullptr, nullptr);
}

std::string RecordSchemaDifference(sqlite3* db, const char* const* migrations, int version) {
  std::vector<SchemaRow> expected, found;
  if (!ExpectedSchema(migrations, version, expected)) return "its schema cannot be made";
  if (!ReadSchema(db, found)) return sqlite3_errmsg(db);
  if (found == expected) return "";
  bool anyOurs = false;
  for (const SchemaRow& row : found) anyOurs = anyOurs || Holds(expected, row);
  if (!anyOurs) return "another program's database";
  for (const SchemaRow& row : found) {
    if (!Holds(expected, row)) return "not our schema (" + KindOf(row, expected) + ")";
  }
  return "not our schema (a part missing)";
}
