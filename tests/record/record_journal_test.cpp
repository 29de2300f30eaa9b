// The journal holds only what waits for the shop record's server: a bench on
// its own keeps none of it from one opening to the next, its first server
// gets the whole history from the record's tables, and a file of the older
// schema keeps only the events it had not sent, numbered on from the highest.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "record/journal_forwarder.h"
#include "record/sqlite_record_store.h"
#include "scratch_dir.h"

namespace {

int64_t Count(const std::string& sql) {
  sqlite3* db = nullptr;
  int64_t n = -1;
  sqlite3_stmt* s = nullptr;
  if (sqlite3_open_v2("VXTOOL.DB", &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW) {
    n = sqlite3_column_int64(s, 0);
  }
  sqlite3_finalize(s);
  sqlite3_close(db);
  return n;
}

void Exec(const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open("VXTOOL.DB", &db), SQLITE_OK);
  char* message = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
  sqlite3_free(message);
  sqlite3_close(db);
}

// One visit with a read and its end: three events.
void RecordAVisit(bool shopServerSet) {
  SqliteRecordOptions options;
  options.shopServerSet = shopServerSet;
  std::string why;
  auto store = OpenSqliteRecord("VXTOOL.DB", why, options);
  ASSERT_TRUE(store) << why;
  VisitFacts facts;
  facts.serial = {'A'};
  facts.started = "2026-12-25 07:00:00";
  ASSERT_TRUE(store->Begin());
  const int64_t visit = store->AddVisit(facts);
  ASSERT_TRUE(store->AddRead({visit, "t", 0xB600, {1, 2}, true}));
  ASSERT_TRUE(store->EndVisit(visit, "t"));
  ASSERT_TRUE(store->Commit());
}

TEST(RecordJournalTest, ABenchOnItsOwnKeepsNoJournalAndItsFirstServerGetsItAll) {
  ScratchDir dir;
  RecordAVisit(false);
  EXPECT_EQ(Count("SELECT count(*) FROM journal"), 3) << "this run's events";
  RecordAVisit(false);
  EXPECT_EQ(Count("SELECT count(*) FROM journal"), 3) << "the earlier run's are in the tables only";
  EXPECT_EQ(Count("SELECT count(*) FROM visit"), 2);

  RecordAVisit(true);
  {
    JournalForwarder forwarder("VXTOOL.DB", "host=127.0.0.1 port=1");
    EXPECT_EQ(forwarder.Waiting(), 9) << "every visit, read and end the tables hold";
  }
  EXPECT_GT(Count("SELECT min(seq) FROM journal"), 9) << "numbered on after every number given before";
  RecordAVisit(false);
  EXPECT_EQ(Count("SELECT count(*) FROM journal"), 12) << "once a server was set, the journal waits for it";
}

TEST(RecordJournalTest, AnOlderFileKeepsOnlyWhatItHadNotSent) {
  ScratchDir dir;
  for (int v = 0; v < 4; ++v) Exec(RecordMigration(v));
  Exec("PRAGMA user_version = 4;"
      "INSERT INTO visit(serial, started) VALUES(x'41', 't');"
      "INSERT INTO visit(serial, started) VALUES(x'42', 't');"
      "UPDATE journal SET sent = 1 WHERE seq = 1;");
  std::string why;
  ASSERT_TRUE(OpenSqliteRecord("VXTOOL.DB", why)) << why;
  EXPECT_EQ(Count("SELECT count(*) FROM journal"), 1) << "the sent event went";
  EXPECT_EQ(Count("SELECT min(seq) FROM journal"), 2);
  EXPECT_EQ(Count("SELECT served FROM journal_state"), 1);
  Exec("DELETE FROM journal; INSERT INTO visit(serial, started) VALUES(x'43', 't');");
  EXPECT_EQ(Count("SELECT seq FROM journal"), 3) << "a number the server may hold is not given again";
}

}  // namespace
