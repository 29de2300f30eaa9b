// The bench's journal forwarded to a real PostgreSQL: every event on the
// server exactly once, whatever happens to the server on the way.
#include "record/journal_forwarder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "record/record_report.h"
#include "record/server_record_store.h"
#include "record/sqlite_record_store.h"
#include "scratch_dir.h"
#include "shop_server.h"

namespace {

// One bench: its record file (the journal) and its forwarder.
struct Bench {
  // The forwarder is constructed in the initialiser list, so it is given the file name before the
  // body opens the record on that file.
  explicit Bench(const std::string& file, ForwarderOptions options = Quick())
      : path(file), forwarder(file, ShopServer::Bench(), std::move(options)) {
    std::string why;
    store = OpenSqliteRecord(path, why);
    EXPECT_TRUE(store) << why;
  }
  // Other tests lean on these numbers: they sleep 60 ms to outlast retryMs, and the slow server
  // test measures itself against statementTimeoutMs.
  static ForwarderOptions Quick() {
    ForwarderOptions o;
    o.retryMs = 50;
    o.statementTimeoutMs = 1000;
    return o;
  }
  // One visit as identification and a programming write record it, the
  // forwarder pumped between its events as the program does.
  void Visit(int n) {
    // Records five events in three transactions: visit and read, write intent, then outcome and
    // visit end. An ASSERT in here returns from Visit alone, so the calling test goes on.
    VisitFacts v;
    // The ninth byte comes from n % 10, so visits 0 and 10 are of the same radio and thirty visits
    // cover ten serials.
    v.serial = {'5', '2', '7', 'H', '0', '0', '0', '0', static_cast<uint8_t>('0' + n % 10), ' '};
    v.modelNumber = "VX-27";
    v.host = "bench";
    v.started = "2026-12-25 10:00:00";
    ASSERT_TRUE(store->Begin());
    const int64_t visit = store->AddVisit(v);
    ASSERT_TRUE(store->AddRead({visit, v.started, 0xB600, {1, 2, 3}, true}));
    ASSERT_TRUE(store->Commit());
    forwarder.Pump(0);
    WriteRow w;
    w.visit = visit;
    w.at = v.started;
    w.address = 0xB640;
    w.before = {0, 0};
    w.written = {1, 1};
    ASSERT_TRUE(store->Begin());
    // The intent is committed before its outcome is known, so a bench cut off in between leaves a
    // write without a result.
    const int64_t write = store->AddWriteIntent(w);
    ASSERT_TRUE(store->Commit());
    forwarder.Pump(0);
    ASSERT_TRUE(store->Begin());
    ASSERT_TRUE(store->SetWriteOutcome(write, "verified", "equal", v.started));
    ASSERT_TRUE(store->EndVisit(visit, v.started));
    ASSERT_TRUE(store->Commit());
    forwarder.Pump(0);
  }
  // Counts the events still waiting to be forwarded, not all those ever recorded, so a drained
  // journal gives 0.
  long Journalled() {
    const int64_t waiting = forwarder.Waiting();
    return static_cast<long>(waiting);
  }
  // Counts rows under this bench's own id, so an event stored twice would raise the number and
  // other benches do not disturb it.
  long OnServer() {
    return ShopServer::Count("SELECT count(*) FROM vxrecord.event WHERE bench = '" + forwarder.BenchId() + "'");
  }
  std::string path;
  std::unique_ptr<RecordStore> store;
  JournalForwarder forwarder;
};

// Visit, read, write intent, write outcome and visit end. It has to change together with what
// Bench::Visit records.
constexpr int kEventsPerVisit = 5;

class ForwarderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip returns from SetUp before Empty is called, and the test body does not run.
    if (ShopServer::Dir().empty()) GTEST_SKIP() << "run by scripts/with-postgres";
    ShopServer::Empty();
  }
  ScratchDir dir_;
};

TEST_F(ForwarderTest, EightBenchesAtOnceLandEveryEventExactlyOnce) {
  constexpr int kBenches = 8, kVisits = 30;
  std::vector<std::unique_ptr<Bench>> benches;
  for (int b = 0; b < kBenches; ++b) benches.push_back(std::make_unique<Bench>("bench" + std::to_string(b) + ".db"));
  std::vector<std::thread> threads;
  for (auto& bench : benches) {
    // The captured reference is to the vector's element, and the vector no longer grows, so it
    // stays valid after the loop moves on. Each bench is worked by one thread only.
    threads.emplace_back([&bench] {
      for (int v = 0; v < kVisits; ++v) bench->Visit(v);
      EXPECT_TRUE(bench->forwarder.Drain(10000)) << bench->forwarder.LastError();
    });
  }
  for (std::thread& t : threads) t.join();
  for (auto& bench : benches) {
    EXPECT_EQ(bench->Journalled(), 0);
    // Each bench must have exactly 30 * 5 = 150 rows: fewer means an event lost, more means one
    // doubled.
    EXPECT_EQ(bench->OnServer(), kVisits * kEventsPerVisit);
  }
  // These two counts show that the events also fit together on the server: each of the 240 visits
  // has its end and each write its outcome.
  EXPECT_EQ(ShopServer::Count("SELECT count(*) FROM vxrecord.visit WHERE ended IS NOT NULL"), kBenches * kVisits);
  EXPECT_EQ(ShopServer::Count("SELECT count(*) FROM vxrecord.block_write WHERE result = 'verified'"),
            kBenches * kVisits);
  // Read back a page at a time (more than one page), each visit loaded on the way.
  std::string why;
  auto shop = OpenServerRecord(ShopServer::Desk(), 5000, why);
  ASSERT_TRUE(shop) << why;
  size_t visits = 0, writes = 0;
  // LoadVisit queries the same store while EachVisit is still under way, so the paging has to
  // survive other queries between its rows.
  EXPECT_TRUE(shop->EachVisit(std::nullopt, "", [&](const VisitRow& v) {
    VisitRecord r;
    EXPECT_TRUE(shop->LoadVisit(v.id, r)) << shop->LastError();
    ++visits;
    writes += r.writes.size();
    return true;
  })) << shop->LastError();
  EXPECT_EQ(visits, size_t{kBenches * kVisits});
  EXPECT_EQ(writes, size_t{kBenches * kVisits});
}

TEST_F(ForwarderTest, ServerStoppedMidWorkBenchesGoOnAndJournalsDrain) {
  Bench a("a.db"), b("b.db");
  for (int v = 0; v < 3; ++v) a.Visit(v), b.Visit(v);
  ShopServer::Server("stop");
  // The ASSERTs in Visit look at the local store, so this also proves that recording succeeds with
  // the server down.
  for (int v = 0; v < 3; ++v) a.Visit(v), b.Visit(v);
  EXPECT_TRUE(a.forwarder.Offline());
  EXPECT_TRUE(a.forwarder.TakeNewOutage());
  EXPECT_FALSE(a.forwarder.TakeNewOutage()) << "an outage is told once";
  EXPECT_GT(a.Journalled(), 0);
  ShopServer::Server("start");
  // Longer than the 50 ms of retryMs, so the wait between attempts has run out before the drain.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_TRUE(a.forwarder.Drain(10000)) << a.forwarder.LastError();
  EXPECT_TRUE(b.forwarder.Drain(10000)) << b.forwarder.LastError();
  EXPECT_EQ(a.OnServer(), 6 * kEventsPerVisit);
  EXPECT_EQ(b.OnServer(), 6 * kEventsPerVisit);
  EXPECT_FALSE(a.forwarder.Offline());
}

// The server lost with a batch on its way: before its commit (the batch is
// not there) and after it (there, but the bench never heard).
enum class LostAt { BeforeCommit, AfterCommit };
class ForwarderLostTest : public ForwarderTest, public ::testing::WithParamInterface<LostAt> {};

TEST_P(ForwarderLostTest, NothingLostNothingDoubled) {
  // Declared before the bench, because the hook inside its forwarder keeps a reference to it.
  bool lost = false;
  ForwarderOptions o = Bench::Quick();
  // Kills the server on the first call and returns false; later calls return true, so the resend
  // after the restart goes through.
  auto loseOnce = [&lost] {
    if (lost) return true;
    lost = true;
    ShopServer::Server("kill");
    return false;
  };
  if (GetParam() == LostAt::BeforeCommit) o.beforeSend = loseOnce; else o.afterCommit = loseOnce;
  Bench a("a.db", o);
  for (int v = 0; v < 4; ++v) a.Visit(v);
  EXPECT_FALSE(a.forwarder.Drain(2000));
  // Without this the test could pass having never reached the hook, and so never having lost the
  // server.
  ASSERT_TRUE(lost);
  EXPECT_GT(a.Journalled(), 0);
  ShopServer::Server("start");
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_TRUE(a.forwarder.Drain(10000)) << a.forwarder.LastError();
  // After a loss past the commit the batch is on the server and still in the journal. It is sent
  // again, and the count must stay at exactly 4 * 5 = 20.
  EXPECT_EQ(a.OnServer(), 4 * kEventsPerVisit);
  EXPECT_EQ(a.Journalled(), 0);
}

INSTANTIATE_TEST_SUITE_P(Forwarder, ForwarderLostTest, ::testing::Values(LostAt::BeforeCommit, LostAt::AfterCommit),
                         [](const auto& test) { return test.param == LostAt::BeforeCommit ? "BeforeCommit" : "AfterCommit"; });

TEST_F(ForwarderTest, SlowServerCostsTheBenchNothing) {
  PgSession lock;
  lock.Configure(ShopServer::As("vxadmin"), 10000);
  ASSERT_TRUE(lock.Connect(5000)) << lock.LastError();
  ASSERT_TRUE(lock.Run("BEGIN", {}, 5000));
  // This mode conflicts with every other table lock, so inserts by the forwarder block until the
  // COMMIT below ends the transaction.
  ASSERT_TRUE(lock.Run("LOCK TABLE vxrecord.event IN ACCESS EXCLUSIVE MODE", {}, 5000));
  Bench a("a.db");
  const auto start = std::chrono::steady_clock::now();
  for (int v = 0; v < 5; ++v) a.Visit(v);
  const auto took = std::chrono::steady_clock::now() - start;
  // The recording did not wait for the server's own give-up time.
  EXPECT_LT(took, std::chrono::milliseconds(Bench::Quick().statementTimeoutMs));
  // All 25 events still count as waiting, since none was confirmed while the table was locked.
  EXPECT_EQ(a.Journalled(), 5 * kEventsPerVisit);
  ASSERT_TRUE(lock.Run("COMMIT", {}, 5000));
  // Outlasts the statement timeout, so an attempt that began against the lock is over before the
  // drain.
  std::this_thread::sleep_for(std::chrono::milliseconds(Bench::Quick().statementTimeoutMs + 100));
  EXPECT_TRUE(a.forwarder.Drain(10000)) << a.forwarder.LastError();
  EXPECT_EQ(a.OnServer(), 5 * kEventsPerVisit);
}

// A server the bench may not use: told once, the journal keeps everything.
struct Refusal {
  const char* name;
  const char* server;  // the bench's connection string, "" for the usual one
  const char* setUp;   // the owner's statement before, "" for none
  const char* undo;
  const char* told;    // in the reason given
};
class ForwarderRefusedTest : public ForwarderTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(ForwarderRefusedTest, ToldOnceTheJournalKeepsAll) {
  const Refusal& r = GetParam();
  if (*r.setUp) ShopServer::Owner(r.setUp);
  std::string why;
  auto store = OpenSqliteRecord("a.db", why);
  ASSERT_TRUE(store) << why;
  ForwarderOptions o = Bench::Quick();
  // With no wait between attempts each Pump below may try again, so being told once cannot be put
  // down to a long retry pause.
  o.retryMs = 0;
  JournalForwarder f("a.db", *r.server ? ShopServer::As(r.server) : ShopServer::Bench(), o);
  ASSERT_TRUE(store->Begin());
  ASSERT_NE(store->AddVisit({{'1'}, {}, "", "", -1, -1, "", "", "", "", "2026-12-25 10:00:00"}), 0);
  ASSERT_TRUE(store->Commit());
  int told = 0;
  for (int i = 0; i < 5; ++i) {
    f.Pump(200);
    // TakeNewOutage answers true once for an outage, so five rounds of the same refusal must add
    // up to 1.
    told += f.TakeNewOutage();
  }
  EXPECT_EQ(told, 1);
  EXPECT_NE(f.LastError().find(r.told), std::string::npos) << f.LastError();
  EXPECT_EQ(f.Waiting(), 1);
  // The checks just above are EXPECTs, so a failed one still gets here and the statement from
  // setUp is undone.
  if (*r.undo) ShopServer::Owner(r.undo);
}

// The three cases are refused at different points: at login, by a schema version above the bench's
// own, and by the rights of a login that may not do a bench's work.
INSTANTIATE_TEST_SUITE_P(
    Forwarder, ForwarderRefusedTest,
    ::testing::Values(Refusal{"UnknownLogin", "nosuch", "", "", "nosuch"},
                      Refusal{"NewerSchema", "", "INSERT INTO vxrecord.schema_version(version) VALUES (99)",
                              "DELETE FROM vxrecord.schema_version WHERE version = 99", "newer"},
                      Refusal{"DeskLogin", "desk", "", "", "permission denied"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(ForwarderTest, EveryKindOfEventReadsBackFromTheServerAsRecorded) {
  Bench a("a.db");
  RecordStore& s = *a.store;
  VisitFacts v;
  // Control, quote, zero, backslash and 0xFF bytes would show up a serial handled as text on the
  // way to the server.
  v.serial = {'5', '2', '7', 'H', 0x1B, '"', 0, '\\', 0xFF, ' '};
  v.modelCode = {0x02, 0x05};
  v.modelNumber = "VX-27";
  v.modelDescription = "UHF \xE9 PORTABLE";
  v.softwareVersion = 0x12;
  v.host = "Bench A";
  v.login = "tech";
  v.started = "2026-12-25 10:00:00";
  ASSERT_TRUE(s.Begin());
  const int64_t visit = s.AddVisit(v);
  ASSERT_TRUE(s.AddRead({visit, v.started, 0xB600, {1, 2, 3}, true}));
  // The last field is left unset here and true above, so both states have to survive the trip.
  ASSERT_TRUE(s.AddRead({visit, v.started, 0xB62B, {4}, std::nullopt}));
  ASSERT_TRUE(s.AddMismatch({visit, v.started, 0xB667, {9, 9}, 0x42}));
  ASSERT_TRUE(s.AddArchive({visit, v.started, "/arc/527H.ARC", "ab12", 0xB667}));
  WriteRow w;
  w.visit = visit;
  w.at = v.started;
  w.address = 0xB667;
  w.before = {0, 1};
  w.written = {1, 0};
  w.archive = "/arc/527H.ARC";
  const int64_t write = s.AddWriteIntent(w);
  ASSERT_TRUE(s.SetWriteOutcome(write, "verified", "equal", "2026-12-25 10:00:05"));
  // This second intent never gets an outcome; it is the one write UntoldInterruptedWrites must
  // find at the end.
  ASSERT_NE(s.AddWriteIntent(w), 0) << "one cut short";
  const int64_t keying = s.AddKeyingOn(visit, "2026-12-25 10:01:00");
  ASSERT_TRUE(s.SetKeyingOff(keying, "2026-12-25 10:01:02", 2000));
  ASSERT_TRUE(s.AddRestore({visit, v.started, "/arc/old.ARC", "cd34", "restored", 0xB667}));
  AlignmentRow al;
  al.visit = visit;
  al.at = v.started;
  al.name = "low-port modulation";
  al.unit = "kHz";
  al.target = 2.5;
  al.tolerance = 0.1;
  al.asFoundValue = 10;
  al.asLeftValue = 12;
  al.asFoundMeasured = 2.1;
  al.passed = true;
  al.outcome = "within tolerance";
  al.steps = {{1, 10, 2.1, 0.5}, {2, 12, 2.48, 0.5}};
  ASSERT_TRUE(s.AddAlignment(al));
  ASSERT_TRUE(s.EndVisit(visit, "2026-12-25 10:05:00"));
  ASSERT_TRUE(s.Commit());
  ASSERT_TRUE(a.forwarder.Drain(5000)) << a.forwarder.LastError();

  VisitRecord local;
  ASSERT_TRUE(s.LoadVisit(visit, local));
  std::string why;
  auto shop = OpenServerRecord(ShopServer::Desk(), 5000, why);
  ASSERT_TRUE(shop) << why;
  const std::vector<VisitRow> visits = shop->Visits(v.serial, "");
  ASSERT_EQ(visits.size(), 1u) << shop->LastError();
  VisitRecord server;
  ASSERT_TRUE(shop->LoadVisit(visits[0].id, server)) << shop->LastError();
  EXPECT_EQ(server.visit.bench, a.forwarder.BenchId());
  EXPECT_EQ(server.visit.benchVisit, visit);
  // The id, bench and bench visit number belong to the server's copy, so they are evened out
  // before the two job sheets are compared as JSON.
  server.visit.id = local.visit.id;
  server.visit.bench.clear();
  server.visit.benchVisit = 0;
  for (WriteRow& x : server.writes) x.bench.clear();
  // The server keeps text as UTF-8: a byte that is not, as the text \xNN.
  EXPECT_EQ(server.visit.modelDescription, "UHF \\xE9 PORTABLE");
  // The one accepted difference is taken over from the server; everything else in the sheet must
  // match.
  local.visit.modelDescription = server.visit.modelDescription;
  EXPECT_EQ(FormatJobSheet(server, ReportFormat::Json), FormatJobSheet(local, ReportFormat::Json));
  ASSERT_EQ(server.alignments.size(), 1u);
  EXPECT_EQ(server.alignments[0].steps.size(), 2u);
  EXPECT_EQ(server.alignments[0].asFoundMeasured, al.asFoundMeasured);
  // asLeftMeasured was never set above, and must come back as absent instead of as a zero.
  EXPECT_FALSE(server.alignments[0].asLeftMeasured.has_value());
  const std::vector<WriteRow> cut = shop->UntoldInterruptedWrites(v.serial);
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(cut[0].bench, a.forwarder.BenchId());
}

TEST(JsonFitForServer, KeepsUtf8AndEscapesWhatTheServerRefuses) {
  // An escaped zero character becomes the visible text \x00, its backslash doubled to stay valid
  // JSON.
  EXPECT_EQ(JsonFitForServer(R"({"a":"b\u0000c"})"), R"({"a":"b\\x00c"})");
  // C3 A9 is a complete UTF-8 character and stays; the lone FF is not and is spelled out.
  EXPECT_EQ(JsonFitForServer("{\"a\":\"\xC3\xA9\xFF\"}"), "{\"a\":\"\xC3\xA9\\\\xFF\"}");
  // Here the backslash itself is escaped, so u0000 is plain text and nothing may change.
  EXPECT_EQ(JsonFitForServer(R"({"a":"\\u0000"})"), R"({"a":"\\u0000"})");
  // These bytes would encode a surrogate, which UTF-8 does not allow, so each one is spelled out.
  EXPECT_EQ(JsonFitForServer("\xED\xA0\x80"), "\\\\xED\\\\xA0\\\\x80");
}

}  // namespace
