// Whether a SQLite file holds our record and nothing else: its schema is
// compared with the one our own migrations make, so that a trigger, a view,
// a table, an index or a column someone added is found whatever its name.
#pragma once

#include <sqlite3.h>

#include <string>

// The file at path as the record may use it: "" when it is a regular file or
// missing, otherwise why not ("it is a link, not a file", ...); its journal
// files beside it are looked at too.
std::string RecordFileRefusal(const std::string& path);

// Whether the journal of path with that suffix ("-wal", "-journal") holds
// changes not yet in the file (another program's, for one): a refused file
// is then closed without merging them, or looked at without rolling them
// back.
bool RecordJournalHoldsChanges(const std::string& path, const char* suffix);

// Opens path with flags, never through a link, in defensive mode and with
// the schema not trusted to run functions; SQLITE_OK or SQLite's code, *db
// set either way (close it).
int OpenRecordDatabase(const std::string& path, int flags, sqlite3** db);

// Opens the file at path as it lies on disk, for reading only: its journals
// are neither read nor rolled back (SQLite's immutable open).
int PeekRecordDatabase(const std::string& path, sqlite3** db);

// "" when db's schema is exactly what migrations[0 .. version) make in an
// empty database; otherwise why not, in a few words that name no name of the
// file's own ("a trigger", "a view", "another program's database", ...).
std::string RecordSchemaDifference(sqlite3* db, const char* const* migrations, int version);
