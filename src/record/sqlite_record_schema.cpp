#include "record/sqlite_record_schema.h"

#include <sys/stat.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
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

// The schema our migrations make at a version, made once a run: it is the
// same at every opening, and making it costs more than the rest of an
// opening together.
const std::vector<SchemaRow>* MadeSchema(const char* const* migrations, int version) {
  static std::mutex lock;
  static std::map<std::pair<const char* const*, int>, std::vector<SchemaRow>> made;
  const std::lock_guard<std::mutex> hold(lock);
  const auto key = std::make_pair(migrations, version);
  if (const auto it = made.find(key); it != made.end()) return &it->second;
  std::vector<SchemaRow> rows;
  if (!ExpectedSchema(migrations, version, rows)) return nullptr;
  return &made.emplace(key, std::move(rows)).first->second;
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

// path with its folder resolved: the folder is the technician's choice and
// may be reached through a link; the file itself may not be one, which
// SQLite checks at every open.
std::string InResolvedFolder(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  char resolved[PATH_MAX];
  if (!::realpath(folder.c_str(), resolved)) return path;
  return std::string(resolved) + "/" + path.substr(slash == std::string::npos ? 0 : slash + 1);
}

// The open's result, the connection then in defensive mode and with its
// schema not trusted to run functions.
int Hardened(int opened, sqlite3* db) {
  if (opened != SQLITE_OK || !db) return opened;
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  return sqlite3_exec(db, "PRAGMA trusted_schema = OFF", nullptr, nullptr, nullptr);
}

}  // namespace

std::string RecordFileRefusal(const std::string& path) {
  // Anyone who may write in the folder may plant a link under the name of a
  // journal SQLite is about to make, between any look of ours and its open.
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  if (struct stat st {}; ::stat(folder.c_str(), &st) == 0 && (st.st_mode & S_IWOTH) != 0) {
    return "anyone may write in its folder";
  }
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    const std::string what = *suffix ? "its journal" : "it";
    const std::string kind = NotRegularFileKindNoFollow(path + suffix);
    if (!kind.empty()) return what + " is " + kind + ", not a file";
    // A hard link planted in the place is another name of someone's file,
    // which SQLite would write through.
    struct stat st {};
    if (::lstat((path + suffix).c_str(), &st) == 0 && st.st_nlink > 1) {
      return what + " is a hard link, another name of a file";
    }
  }
  return "";
}

bool RecordJournalHoldsChanges(const std::string& path, const char* suffix) {
  struct stat st {};
  return ::lstat((path + suffix).c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

int OpenRecordDatabase(const std::string& path, int flags, sqlite3** db) {
  return Hardened(sqlite3_open_v2(InResolvedFolder(path).c_str(), db, flags | SQLITE_OPEN_NOFOLLOW, nullptr), *db);
}

int PeekRecordDatabase(const std::string& path, sqlite3** db) {
  std::string uri = "file:";
  for (const char c : InResolvedFolder(path)) {
    if (std::isalnum(static_cast<unsigned char>(c)) || std::strchr("/._-", c) != nullptr) {
      uri += c;
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
      uri += escaped;
    }
  }
  uri += "?immutable=1";
  const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW;
  return Hardened(sqlite3_open_v2(uri.c_str(), db, flags, nullptr), *db);
}

std::string RecordSchemaDifference(sqlite3* db, const char* const* migrations, int version) {
  const std::vector<SchemaRow>* made = MadeSchema(migrations, version);
  if (!made) return "its schema cannot be made";
  const std::vector<SchemaRow>& expected = *made;
  std::vector<SchemaRow> found;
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
