// Benches of one shop sharing the shop record: what one bench did is shown
// when another identifies the radio, and a write one bench left unfinished
// is told once, on whichever bench sees the radio next.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "radioinfo/bandwidth_screen.h"
#include "radiolink/bus_packet.h"
#include "record/journal_events.h"
#include "record/record_fixture.h"
#include "record/server_record_store.h"
#include "shop_server.h"

namespace {

// Every test starts with an empty event table on the server, and the one process plays several
// benches in turn through BeBench. What passes from one bench to the next therefore has to go
// through the server, since each bench has its own database file.
class ShopRecordTest : public RecordTest {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp at once, so without a server neither the base fixture nor the
    // TRUNCATE runs.
    if (ShopServer::Dir().empty()) GTEST_SKIP() << "run by scripts/with-postgres";
    RecordTest::SetUp();
    ShopServer::Empty();
  }
  // The program from here on is the bench of that name, with its own file.
  static void BeBench(const std::string& name) {
    // The visit still open belongs to the previous bench, so it is ended while that bench's state
    // is still in place. After the reset its path and name are gone.
    RecordVisitEnd();
    ResetServiceRecordState();
    gServiceRecord.PathOverride = name + ".db";
    gServiceRecord.ShopSettingRead = true;
    gServiceRecord.Shop.server = ShopServer::Bench();
    gServiceRecord.Shop.bench = name;
  }
  static long Count(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    // A statement that can't be prepared or gives no row leaves -1, which a test can't take for an
    // empty table. The finalize below does nothing on the null pointer a failed prepare leaves.
    long n = -1;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW) {
      n = sqlite3_column_int64(s, 0);
    }
    sqlite3_finalize(s);
    return n;
  }
  // The events the bench's file recorded (every kind the journal holds, by
  // its rows), and how many of them still wait in its journal.
  static std::pair<long, long> RecordedAndWaiting(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    long recorded = 0;
    for (const JournalledEvent& e : kJournalledEvents) {
      // One row can stand for two events, as a visit is added and later ended. A kind with a
      // setColumn counts just the rows where that column has been filled in, so an open visit adds
      // one and an ended visit two.
      recorded += Count(db, std::string("SELECT count(*) FROM ") + e.table +
                                (e.setColumn ? std::string(" WHERE ") + e.setColumn + " IS NOT NULL" : ""));
    }
    const long waiting = Count(db, "SELECT count(*) FROM journal");
    sqlite3_close_v2(db);
    return {recorded, waiting};
  }
  // EXPECT is used because ASSERT's bare return does not compile in a function that returns a
  // value. A failed open gives an empty list, which the caller's size check then reports.
  static std::vector<VisitRow> ShopVisits() {
    std::string why;
    auto shop = OpenServerRecord(ShopServer::Bench(), 5000, why);
    EXPECT_TRUE(shop) << why;
    return shop ? shop->Visits(std::nullopt, "") : std::vector<VisitRow>{};
  }
};

TEST_F(ShopRecordTest, AnotherBenchShowsTheRadiosLastVisit) {
  BeBench("Bench A");
  // The server holds no events yet, so nothing is known of the radio and no box comes up. The same
  // call for Bench B must stop at one.
  ASSERT_FALSE(IdentifyStopsAtPopup());
  Press("Up F8");
  ASSERT_TRUE(Run(BandwidthScreen));
  RecordVisitEnd();
  EXPECT_EQ(gServiceRecord.Forwarder->Waiting(), 0) << "the end of the visit sent it on";

  BeBench("Bench B");
  ASSERT_TRUE(IdentifyStopsAtPopup()) << GridDump();
  const std::string screen = GridDump();
  EXPECT_NE(screen.find("Last Visit Of This Radio:"), std::string::npos) << screen;
  EXPECT_NE(screen.find(" On Bench A"), std::string::npos) << screen;
  EXPECT_NE(screen.find("1 Write."), std::string::npos) << screen;
  RecordVisitEnd();

  const std::vector<VisitRow> visits = ShopVisits();
  // Identifying the radio on Bench B opened a visit of its own, so there are two, with the earlier
  // one first.
  ASSERT_EQ(visits.size(), 2u);
  EXPECT_EQ(visits[0].host, "Bench A");
  EXPECT_EQ(visits[1].host, "Bench B");
}

// Eight programs at once, each a bench recording visits as identification,
// a programming write and the end of a visit record them: every event of
// every bench on the server exactly once.
TEST_F(ShopRecordTest, EightProgramsRecordingAtOnceLandEveryEventOnce) {
  constexpr int kBenches = 8, kVisits = 15;
  std::vector<pid_t> children;
  long journalled = 0;
  for (int b = 0; b < kBenches; ++b) {
    // Each child gets its own copy of the record's global state, so BeBench in one does not
    // disturb the others. The parent goes straight on to the next fork, which lets all eight run
    // side by side.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid > 0) {
      children.push_back(pid);
      continue;
    }
    BeBench("Bench " + std::to_string(b));
    std::vector<uint8_t> identity(42, ' ');
    for (int v = 0; v < kVisits; ++v) {
      // The tenth byte runs from '0' to '9' and then starts over, so 15 visits show ten identities
      // and the first five come twice. All benches use the same ones and so record the same radios
      // at the same time.
      identity[9] = static_cast<uint8_t>('0' + v % 10);
      RecordIdentityBlock(0xB600, identity);
      BeginRecordVisit();
      RecordBlockRead(0xB667, identity, identity.size());
      {
        // The inner block ends the write object's life before the visit is ended.
        RecordedWrite write(0xB667, identity, identity);
        write.ReadBack(identity);
        write.Verified();
      }
      RecordVisitEnd();
    }
    // The exit code is the child's only report: 0 when its journal was drained in time. _exit
    // keeps the child from running on into the parent's checks and the test program's own ending.
    _exit(ShopRecordForwarder() && ShopRecordForwarder()->Drain(20000) ? 0 : 1);
  }
  // The counts below hold only once every child has finished sending.
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  for (int b = 0; b < kBenches; ++b) {
    std::string why;
    auto local = OpenSqliteRecordForReading("Bench " + std::to_string(b) + ".db", why);
    ASSERT_TRUE(local) << why;
    EXPECT_EQ(local->Visits(std::nullopt, "").size(), size_t{kVisits});
    const auto [recorded, waiting] = RecordedAndWaiting("Bench " + std::to_string(b) + ".db");
    EXPECT_EQ(waiting, 0) << "what the server has leaves the journal";
    journalled += recorded;
  }
  EXPECT_EQ(ShopServer::Count("SELECT count(*) FROM vxrecord.event"), journalled);
  // A bench and its sequence number name one event. Were an event stored twice, the distinct pairs
  // would be fewer than the rows.
  EXPECT_EQ(ShopServer::Count("SELECT count(DISTINCT (bench, seq)) FROM vxrecord.event"),
            ShopServer::Count("SELECT count(*) FROM vxrecord.event"));
  // Eight benches with 15 visits each make 120 ended visits, and one verified write per visit
  // makes 120 of those too.
  EXPECT_EQ(ShopServer::Count("SELECT count(*) FROM vxrecord.visit WHERE ended IS NOT NULL"), kBenches * kVisits);
  EXPECT_EQ(ShopServer::Count("SELECT count(*) FROM vxrecord.block_write WHERE result = 'verified'"),
            kBenches * kVisits);
  EXPECT_EQ(ShopServer::Count("SELECT count(DISTINCT bench) FROM vxrecord.event"), kBenches);
}

// Ends the process at the first write request seen on the bus, as a crash in mid-write would.
// Characters 3 and 4 carry the opcode: '5' and '9' decode to 0x59, which is 'Y'. The size test
// comes first so that neither index runs past a short packet.
void StopAtFirstWrite(PacketDirection direction, std::span<const uint8_t> chars, BusStatus, int) {
  if (direction == PacketDirection::Request && chars.size() > 4 && DecodePair(chars[3], chars[4]) == 'Y') _exit(7);
}

TEST_F(ShopRecordTest, AWriteCutShortOnOneBenchIsToldOnceOnAnother) {
  // The fast style forks here and runs the statement in the child with the state already set up.
  // The threadsafe style would run the test again from its start, emptying the server included.
  GTEST_FLAG_SET(death_test_style, "fast");
  BeBench("Bench A");
  // All of this happens in a child process, so the parent's memory knows nothing of the write.
  // Only Bench A's file keeps it. Exit code 7 shows that the observer ended the child and not some
  // other failure.
  EXPECT_EXIT(
      {
        IdentifyStopsAtPopup();
        gPacketLayer.Observer = StopAtFirstWrite;
        Press("Up F8");
        Run(BandwidthScreen);
      },
      ::testing::ExitedWithCode(7), "");
  // Bench A's program starts again: what its journal holds goes on.
  BeBench("Bench A");
  ASSERT_NE(ShopRecordForwarder(), nullptr);
  // The journal must reach the server before Bench B looks, or there would be no interrupted write
  // to tell.
  ASSERT_TRUE(ShopRecordForwarder()->Drain(5000)) << ShopRecordForwarder()->LastError();

  // The last visit's box, then the write's.
  BeBench("Bench B");
  // The key is given in advance and closes the first box, so identification stops at the second.
  Press("F2");
  ASSERT_TRUE(IdentifyStopsAtPopup()) << GridDump();
  EXPECT_NE(GridDump().find("Write To Radio Was Interrupted:"), std::string::npos) << GridDump();
  EXPECT_NE(GridDump().find("Block B667"), std::string::npos) << GridDump();
  BeBench("Bench C");
  Press("F2");
  EXPECT_FALSE(IdentifyStopsAtPopup()) << "told once, on bench B\n" << GridDump();
  EXPECT_EQ(ShopServer::Count("SELECT count(*) FROM vxrecord.block_write WHERE told"), 1);
}

TEST_F(ShopRecordTest, AServerAwayIsToldOnceAndTheBenchGoesOn) {
  BeBench("Bench A");
  // This comes after BeBench, which puts in the working server. The role does not exist, so
  // connecting fails.
  gServiceRecord.Shop.server = ShopServer::As("nosuch");
  ASSERT_FALSE(IdentifyStopsAtPopup());
  EXPECT_TRUE(StatusText().starts_with("Shop Record Offline:| ")) << StatusText();
  EXPECT_TRUE(StatusText().ends_with(" Events Waiting.")) << StatusText();
  Press("Up F8");
  ASSERT_TRUE(Run(BandwidthScreen));
  // The radio is programmed and the local record written just as with the server there.
  EXPECT_EQ(StatusText(), "Radio Programmed And Verified.| Recorded In Service Record.") << GridDump();
  RecordVisitEnd();
  EXPECT_GT(gServiceRecord.Forwarder->Waiting(), 0);
}

}  // namespace
