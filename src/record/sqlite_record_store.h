// The service record in one SQLite file (WAL mode, schema version in
// PRAGMA user_version, migrated forward on open).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "record/record_store.h"

struct sqlite3;

constexpr int kRecordSchemaVersion = 5;

struct SqliteRecordOptions {
  // How long a statement waits for another program's lock before it fails:
  // short, so that the record never holds the radio up.
  int busyTimeoutMs = 50;
  // When not 0, the file may not grow beyond this many pages (a full disk,
  // for the tests).
  int maxPageCount = 0;
  // When set, told the text of every statement as it runs (the tests check
  // that each finds its rows by an index).
  std::function<void(const char* sql)> statementObserver;
  // A shop record's server is set for this bench. When not, and no server
  // has ever been set for it, the journal is emptied as the file is opened:
  // every event is in the record's own tables, and the journal is made from
  // them when a server is first set (RecordJournalHistory).
  bool shopServerSet = false;
};

// The statements that journal every event the record's tables hold, in the
// order each kind's rows were made.
const std::string& RecordJournalHistory();

// The statements that bring the schema from version to version + 1
// (0 <= version < kRecordSchemaVersion), for the tests' older files.
const char* RecordMigration(int version);

// Why the open database db is not our record ("" when it is): a schema not
// exactly the one our migrations make at its version, or a newer version;
// *version gets its version when it is ours.
std::string WhyNotOurRecord(sqlite3* db, int64_t* version = nullptr);

// Opens (creating when missing) the record at path; nullptr with why set
// ("attempt to write a readonly database", "file is not a database", ...)
// when it cannot be opened for writing at the current schema version.
std::unique_ptr<RecordStore> OpenSqliteRecord(const std::string& path, std::string& why,
                                              const SqliteRecordOptions& options = {});
// Opens an existing record for reading only (the reports); nullptr with why
// set when it is missing or unreadable.
// Both refuse a file that is a link, not a regular file, or not exactly our
// schema (another program's database, or ours with a trigger, view, table,
// index or column added), leaving it as it was.
std::unique_ptr<RecordStore> OpenSqliteRecordForReading(const std::string& path, std::string& why);
