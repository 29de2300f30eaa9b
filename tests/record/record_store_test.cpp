// The record's storage on its own: the archive digest, the schema version
// that a file carries from one version of the tool to the next, and the
// files that are not our record.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>

#include "record/journal_forwarder.h"
#include "record/sha256.h"
#include "record/sqlite_record_store.h"
#include "scratch_dir.h"

namespace {

// Checks the SHA-256 digest against known values, then the SQLite record file through its life:
// created, reopened, migrated, queried and refused. The tests on files create a ScratchDir first
// and then use relative names such as VXTOOL.DB. UserVersion and Tamper go to the file through
// plain SQLite, so a file can be prepared or inspected without the store's own code. For the
// refusals, a case from kHostile prepares the folder, Folder takes a snapshot, both ways of
// opening must fail with the expected reason, and a second snapshot must equal the first.
struct DigestCase {
  const char* name;
  // A std::string and not a C string, because one case holds a zero byte and gives its length of 2
  // explicitly.
  std::string message;
  const char* digest;
};

// Lengths around the padding boundaries (55, 56 and 64 bytes) as well as the
// standard's own examples.
const DigestCase kDigests[] = {
    {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"two_blocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"fifty_five", std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
    {"sixty_four", std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
    {"with_nul", std::string("\0\xff", 2), "06eb7d6a69ee19e5fbdf749018d3d2abfa04bcbd1365db312eb86dc7169389b8"},
};

class DigestTest : public ::testing::TestWithParam<DigestCase> {};

TEST_P(DigestTest, MatchesTheStandardsDigest) {
  const std::string& m = GetParam().message;
  EXPECT_EQ(Sha256Hex(std::vector<uint8_t>(m.begin(), m.end())), GetParam().digest);
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, DigestTest, ::testing::ValuesIn(kDigests),
                         [](const ::testing::TestParamInfo<DigestCase>& i) { return std::string(i.param.name); });

// Gives -1 when no row comes back, for instance because the file is not a database. The statement
// is finalized before the close, since SQLite will not close a connection that still has one open.
int64_t UserVersion(const char* path) {
  sqlite3* db = nullptr;
  sqlite3_open(path, &db);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &s, nullptr);
  const int64_t v = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
  sqlite3_finalize(s);
  sqlite3_close(db);
  return v;
}

TEST(RecordSchemaTest, NewFileGetsTheSchemaAndKeepsItsVisitsWhenOpenedAgain) {
  ScratchDir dir;
  std::string why;
  {
    // The store lives only in this block, so it is closed before the version is read and the
    // second opening has to find the visit in the file.
    auto store = OpenSqliteRecord("VXTOOL.DB", why);
    ASSERT_TRUE(store) << why;
    VisitFacts v;
    // The quote would break SQL put together as text, and the zero byte would cut a C string after
    // two bytes; all four must come back.
    v.serial = {'A', '\'', 0, 'B'};
    v.started = "2026-12-23 10:00:00";
    ASSERT_TRUE(store->Begin());
    ASSERT_NE(store->AddVisit(v), 0);
    ASSERT_TRUE(store->Commit());
  }
  EXPECT_EQ(UserVersion("VXTOOL.DB"), kRecordSchemaVersion);
  auto again = OpenSqliteRecord("VXTOOL.DB", why);
  ASSERT_TRUE(again) << why;
  const std::vector<VisitRow> visits = again->Visits(std::nullopt, "");
  ASSERT_EQ(visits.size(), 1u);
  EXPECT_EQ(visits[0].serial, (RecordBytes{'A', '\'', 0, 'B'}));
}

TEST(RecordSchemaTest, FileOfANewerToolIsNotWritten) {
  ScratchDir dir;
  sqlite3* db = nullptr;
  sqlite3_open("VXTOOL.DB", &db);
  // Setting the version makes SQLite write the file, which then holds no tables, only a version
  // above ours. The refusal must name the version and leave the 99 in place.
  sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  std::string why;
  EXPECT_FALSE(OpenSqliteRecord("VXTOOL.DB", why));
  EXPECT_NE(why.find("newer version"), std::string::npos) << why;
  EXPECT_EQ(UserVersion("VXTOOL.DB"), 99);
}

// Every statement the store runs on its way through a visit and the
// reports, planned by SQLite itself: one that picks rows (a WHERE) must
// find them by an index, never by reading a table from end to end, since
// every table grows with the visits. Only the history of everything reads
// the visits whole, and it has no WHERE.
TEST(RecordSchemaTest, EveryQueryFindsItsRowsByAnIndex) {
  ScratchDir dir;
  std::set<std::string> statements;
  SqliteRecordOptions options;
  // The set keeps each different statement text once, however often it runs. It is declared before
  // the store, so it outlives the observer that refers to it.
  options.statementObserver = [&statements](const char* sql) { statements.insert(sql); };
  std::string why;
  auto store = OpenSqliteRecord("VXTOOL.DB", why, options);
  ASSERT_TRUE(store) << why;
  VisitFacts facts;
  facts.serial = {'A', 'B'};
  facts.started = "2026-12-23 10:00:00";
  ASSERT_TRUE(store->Begin());
  const int64_t visit = store->AddVisit(facts);
  ASSERT_TRUE(store->AddRead({visit, "t", 0xB600, {1, 2}, true}));
  WriteRow intent;
  intent.visit = visit;
  intent.before = intent.written = {1};
  const int64_t write = store->AddWriteIntent(intent);
  ASSERT_TRUE(store->SetWriteOutcome(write, "verified", "matches", "t"));
  const int64_t keying = store->AddKeyingOn(visit, "t");
  ASSERT_TRUE(store->SetKeyingOff(keying, "t", 10));
  ASSERT_TRUE(store->AddArchive({visit, "t", "A.ARC", "00", 0xB600}));
  ASSERT_TRUE(store->AddRestore({visit, "t", "A.ARC", "00", "restored", 0xB600}));
  ASSERT_TRUE(store->AddMismatch({visit, "t", 0xB600, {1}, 2}));
  ASSERT_TRUE(store->MarkWritesTold({write}, visit));
  ASSERT_TRUE(store->EndVisit(visit, "t"));
  ASSERT_TRUE(store->Commit());
  // The result is not needed; the call is made so that its statement reaches the observer. The
  // same goes for the loads below.
  store->UntoldInterruptedWrites(facts.serial);
  // Runs the four combinations of with and without a serial, with and without a date, as each may
  // use a statement of its own.
  for (const auto& serial : {std::optional<RecordBytes>(), std::optional<RecordBytes>(facts.serial)}) {
    for (const char* since : {"", "2026-01-01"}) {
      EXPECT_TRUE(store->EachVisit(serial, since, [&](const VisitRow& v) {
        VisitRecord r;
        EXPECT_TRUE(store->LoadVisit(v.id, r)) << store->LastError();
        return true;
      }));
    }
  }

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2("VXTOOL.DB", &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  int planned = 0;
  for (const std::string& sql : statements) {
    if (sql.rfind("SELECT", 0) != 0 && sql.rfind("UPDATE", 0) != 0 && sql.rfind("DELETE", 0) != 0) continue;
    sqlite3_stmt* plan = nullptr;
    // EXPLAIN QUERY PLAN only describes the statement, so a read-only connection is enough even
    // for an UPDATE, and the parameters can stay unbound.
    ASSERT_EQ(sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &plan, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db) << ": " << sql;
    const bool picksRows = sql.find(" WHERE ") != std::string::npos;
    while (sqlite3_step(plan) == SQLITE_ROW) {
      // Column 3 is the readable detail of a plan step. It starts with SCAN when a table or index
      // is walked from end to end and with SEARCH when rows are looked up by key.
      const std::string step = reinterpret_cast<const char*>(sqlite3_column_text(plan, 3));
      // The schema's own table is read whole when a file is checked; it
      // does not grow with the visits.
      if (picksRows && step.find("sqlite_master") == std::string::npos) {
        EXPECT_NE(step.rfind("SCAN", 0), 0u) << step << " in: " << sql;
      }
    }
    sqlite3_finalize(plan);
    ++planned;
  }
  sqlite3_close(db);
  // Without this the test would pass with nothing checked if the observer were never called.
  EXPECT_GE(planned, 10) << "the statements were not seen";
}

// Runs sql on the file at path as another program would, links followed.
void Tamper(const char* path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path, &db), SQLITE_OK);
  char* message = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
  sqlite3_free(message);
  sqlite3_close(db);
}

// The opened store is a temporary that is gone after the ASSERT line, so our connection is closed
// before the SQL runs. A failed ASSERT leaves only this function, not the test that called it.
void OurRecordThen(const char* sql) {
  std::string why;
  ASSERT_TRUE(OpenSqliteRecord("VXTOOL.DB", why)) << why;
  Tamper("VXTOOL.DB", sql);
}

// The row matters as well as the table: OtherProgramDiesMidTransaction multiplies it by copying
// the table into itself, which would add nothing to an empty one.
constexpr char kOtherProgram[] =
    "CREATE TABLE contacts(name TEXT, phone TEXT); INSERT INTO contacts VALUES('Ann', '555');";

// Another program that dies in the middle of a transaction of its own,
// leaving its rollback journal beside the file.
void OtherProgramDiesMidTransaction() {
  Tamper("VXTOOL.DB", kOtherProgram);
  // A process of its own can end without closing its connection, which leaves the transaction open
  // on disk as a crash would.
  const pid_t child = fork();
  if (child == 0) {
    sqlite3* db = nullptr;
    sqlite3_open("VXTOOL.DB", &db);
    // With a cache of one page SQLite must write changed pages to the file before any commit, so
    // the journal is really needed to restore the file.
    sqlite3_exec(db, "PRAGMA cache_size = 1; BEGIN; INSERT INTO contacts SELECT name, phone FROM contacts;",
                 nullptr, nullptr, nullptr);
    // Each pass doubles the table: the copy above makes 2 rows of 1, and twelve passes make 8192,
    // far more than the cache holds.
    for (int i = 0; i < 12; ++i) {
      sqlite3_exec(db, "INSERT INTO contacts SELECT hex(randomblob(100)), phone FROM contacts", nullptr, nullptr,
                   nullptr);
    }
    // _exit runs no destructors or exit handlers, and it keeps the child from going on into the
    // rest of the tests.
    _exit(0);
  }
  // Waiting makes sure that the child's writing is over and its locks are released before the
  // parent looks at the journal.
  waitpid(child, nullptr, 0);
  ASSERT_GT(ScratchDir::ReadFile("VXTOOL.DB-journal").size(), 0u);
}

struct HostileCase {
  const char* name;
  // Runs inside the test's scratch directory and leaves there what is to be refused. A plain
  // function pointer is enough, as the lambdas capture nothing.
  void (*make)();
  const char* reason;  // part of why
};

// The cases go from our own schema altered, through databases of other programs, to links, a
// directory and folder permissions. The reason pins down which check refused, so a case cannot
// pass because some other check happened to fail. The last two leave no VXTOOL.DB at all: the
// folder alone is the ground for refusal.
const HostileCase kHostile[] = {
    {"trigger_before_insert_ignores",
     [] { OurRecordThen("CREATE TRIGGER t BEFORE INSERT ON block_write BEGIN SELECT RAISE(IGNORE); END;"); },
     "(a trigger)"},
    {"trigger_after_insert_rewrites",
     [] {
       // This trigger would replace the bytes read before a write with the bytes written, so the
       // record would no longer show what the block had held.
       OurRecordThen(
           "CREATE TRIGGER t AFTER INSERT ON block_write BEGIN UPDATE block_write SET before = written"
           " WHERE id = new.id; END;");
     },
     "(a trigger)"},
    {"view", [] { OurRecordThen("CREATE VIEW recent AS SELECT * FROM visit"); }, "(a view)"},
    {"extra_table", [] { OurRecordThen("CREATE TABLE notes(x)"); }, "(a table)"},
    {"extra_column", [] { OurRecordThen("ALTER TABLE block_write ADD COLUMN note TEXT"); }, "(a changed table)"},
    {"extra_index", [] { OurRecordThen("CREATE INDEX w_at ON block_write(at)"); }, "(an index)"},
    {"table_dropped", [] { OurRecordThen("DROP TABLE checksum_mismatch"); }, "(a part missing)"},
    {"view_in_a_tables_place",
     [] { OurRecordThen("DROP TABLE restore; CREATE VIEW restore AS SELECT * FROM archive"); }, "(a view)"},
    {"foreign_schema_at_version_one",
     [] { Tamper("VXTOOL.DB", (std::string(kOtherProgram) + "PRAGMA user_version = 1;").c_str()); },
     "another program's database"},
    {"foreign_schema_at_version_zero", [] { Tamper("VXTOOL.DB", kOtherProgram); }, "another program's database"},
    {"foreign_wal_file",
     [] { Tamper("VXTOOL.DB", (std::string("PRAGMA journal_mode = WAL;") + kOtherProgram).c_str()); },
     "another program's database"},
    {"foreign_wal_file_with_changes_not_merged",
     [] {
       sqlite3* db = nullptr;
       ASSERT_EQ(sqlite3_open("VXTOOL.DB", &db), SQLITE_OK);
       sqlite3_exec(db, (std::string("PRAGMA journal_mode = WAL;") + kOtherProgram).c_str(), nullptr, nullptr, nullptr);
       // The last connection to close normally merges the WAL into the database and deletes it.
       // Turning that off leaves the changes in the -wal file, which the ASSERT below confirms.
       sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
       sqlite3_close(db);
       ASSERT_TRUE(ScratchDir::Exists("VXTOOL.DB-wal"));
     },
     "another program's database"},
    {"foreign_file_with_a_transaction_to_roll_back", OtherProgramDiesMidTransaction, "another program's database"},
    {"negative_version", [] { Tamper("VXTOOL.DB", (std::string(kOtherProgram) + "PRAGMA user_version = -1;").c_str()); },
     "another program's database"},
    {"version_one_without_tables", [] { Tamper("VXTOOL.DB", "PRAGMA user_version = 1"); },
     "another program's database"},
    {"link_to_another_programs_file",
     [] {
       Tamper("other.db", kOtherProgram);
       ASSERT_EQ(symlink("other.db", "VXTOOL.DB"), 0);
     },
     "it is a link"},
    {"link_to_our_record",
     [] {
       std::string why;
       // The target is a valid record of ours, so only the link itself can be the reason for
       // refusing.
       ASSERT_TRUE(OpenSqliteRecord("ours.db", why)) << why;
       ASSERT_EQ(symlink("ours.db", "VXTOOL.DB"), 0);
     },
     "it is a link"},
    {"dangling_link", [] { ASSERT_EQ(symlink("nowhere.db", "VXTOOL.DB"), 0); }, "it is a link"},
    {"link_in_the_journals_place",
     [] {
       std::string why;
       ASSERT_TRUE(OpenSqliteRecord("VXTOOL.DB", why)) << why;
       // The link leads to this file, so anything written through the journal's name would change
       // its digest in the snapshot.
       ScratchDir::WriteFile("victim", "keep");
       ASSERT_EQ(symlink("victim", "VXTOOL.DB-wal"), 0);
     },
     "its journal is a link"},
    {"directory", [] { ASSERT_EQ(mkdir("VXTOOL.DB", 0755), 0); }, "it is a directory"},
    {"hard_link_to_our_record",
     [] {
       std::string why;
       ASSERT_TRUE(OpenSqliteRecord("ours.db", why)) << why;
       // Both names now belong to one regular file, with nothing in its type to show it; only the
       // link count, 2, tells.
       ASSERT_EQ(link("ours.db", "VXTOOL.DB"), 0);
     },
     "it is a hard link"},
    {"hard_link_in_the_journals_place",
     [] {
       std::string why;
       ASSERT_TRUE(OpenSqliteRecord("VXTOOL.DB", why)) << why;
       ScratchDir::WriteFile("victim", "keep");
       ASSERT_EQ(link("victim", "VXTOOL.DB-journal"), 0);
     },
     "its journal is a hard link"},
    {"folder_anyone_may_write", [] { ASSERT_EQ(chmod(".", 0777), 0); }, "anyone may write in its folder"},
    {"folder_anyone_may_add_to", [] { ASSERT_EQ(chmod(".", 01777), 0); }, "anyone may write in its folder"},
};

// Every name in the current directory with the digest of what it holds (a
// link: where it points; a WAL's index: only that it is there).
std::set<std::string> Folder() {
  // readdir gives names in no fixed order; the sorted set makes two snapshots comparable.
  std::set<std::string> entries;
  DIR* d = opendir(".");
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    char target[256] = {};
    struct stat st {};
    lstat(name.c_str(), &st);
    // readlink succeeds only on a symbolic link, so links are dealt with before ReadFile could
    // follow them. It adds no terminating zero, hence the zeroed buffer and the one byte held
    // back.
    if (readlink(name.c_str(), target, sizeof target - 1) >= 0) {
      entries.insert(name + " -> " + target);
    } else if (name.size() > 4 && name.substr(name.size() - 4) == "-shm") {
      entries.insert(name);  // the index of a WAL, which every reader rebuilds
    } else if (S_ISDIR(st.st_mode)) {
      entries.insert(name + "/");
    } else {
      const std::string bytes = ScratchDir::ReadFile(name);
      entries.insert(name + " = " + Sha256Hex(std::vector<uint8_t>(bytes.begin(), bytes.end())));
    }
  }
  closedir(d);
  return entries;
}

class HostileRecordTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileRecordTest, RefusedWithWhyAndLeftAsItWas) {
  ScratchDir dir;
  GetParam().make();
  // Taken after the case is prepared and before the first opening, so a difference at the end can
  // come only from the two attempts.
  const std::set<std::string> before = Folder();
  std::string why;
  EXPECT_FALSE(OpenSqliteRecord("VXTOOL.DB", why));
  EXPECT_NE(why.find(GetParam().reason), std::string::npos) << why;
  // Cleared so that the reason left by the first attempt cannot satisfy the check of the second.
  why.clear();
  EXPECT_FALSE(OpenSqliteRecordForReading("VXTOOL.DB", why));
  EXPECT_NE(why.find(GetParam().reason), std::string::npos) << why;
  EXPECT_EQ(Folder(), before) << "every file byte for byte, every link where it pointed";
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileRecordTest, ::testing::ValuesIn(kHostile),
                         [](const ::testing::TestParamInfo<HostileCase>& i) { return std::string(i.param.name); });

// What sends the local journal on to a shop's server opens the same file:
// it sends on only our record.
TEST(RecordSchemaTest, TheJournalOfAFileThatIsNotOursIsNotSentOn) {
  ScratchDir dir;
  // The trigger would empty the visit table as soon as a journal row was updated.
  OurRecordThen("CREATE TRIGGER t AFTER UPDATE ON journal BEGIN DELETE FROM visit; END;");
  JournalForwarder forwarder("VXTOOL.DB", "host=127.0.0.1 port=1");
  // -1 is no count; 0 would look like a journal with nothing waiting.
  EXPECT_EQ(forwarder.Waiting(), -1);
  EXPECT_NE(forwarder.LastError().find("(a trigger)"), std::string::npos) << forwarder.LastError();
}

TEST(RecordSchemaTest, AFolderReachedThroughALinkIsTheTechniciansChoice) {
  ScratchDir dir;
  ASSERT_EQ(mkdir("archives", 0755), 0);
  // Here the link is a folder on the way to the file, not the file itself, so the refusal of links
  // does not apply and the record lands in the real folder.
  ASSERT_EQ(symlink("archives", "linked"), 0);
  std::string why;
  EXPECT_TRUE(OpenSqliteRecord("linked/VXTOOL.DB", why)) << why;
  EXPECT_TRUE(ScratchDir::Exists("archives/VXTOOL.DB"));
}

// A file of each older version of ours, with a visit in it, is brought to the
// current schema with the visit kept.
class OlderRecordTest : public ::testing::TestWithParam<int> {};

TEST_P(OlderRecordTest, MigratesToTheCurrentSchemaKeepingItsRows) {
  ScratchDir dir;
  const int version = GetParam();
  // Builds the file by running the migrations below the version: version 2 runs 0 and 1, and
  // version 0 runs none and so has no visit table to fill.
  for (int v = 0; v < version; ++v) Tamper("VXTOOL.DB", RecordMigration(v));
  Tamper("VXTOOL.DB", ("PRAGMA user_version = " + std::to_string(version)).c_str());
  if (version >= 1) Tamper("VXTOOL.DB", "INSERT INTO visit(serial, started) VALUES(x'41', '2026-01-02 03:04:05')");
  std::string why;
  auto store = OpenSqliteRecord("VXTOOL.DB", why);
  ASSERT_TRUE(store) << why;
  EXPECT_EQ(store->Visits(std::nullopt, "").size(), version >= 1 ? 1u : 0u);
  // Closes the store, so that the version is read from the file as the migration left it.
  store.reset();
  EXPECT_EQ(UserVersion("VXTOOL.DB"), kRecordSchemaVersion);
  // The migrated tables must also pass the check that refuses a changed schema, or the next start
  // would reject our own file.
  EXPECT_TRUE(OpenSqliteRecord("VXTOOL.DB", why)) << "and is ours again: " << why;
}

// Range leaves out its end, so the + 1 brings in the current version, where there is nothing to
// migrate.
INSTANTIATE_TEST_SUITE_P(Versions, OlderRecordTest, ::testing::Range(0, kRecordSchemaVersion + 1));

}  // namespace
