// vxlink sync: the bench's journal sent on by hand, and what still waits.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>

#include "record/sqlite_record_store.h"
#include "scratch_dir.h"
#include "shop_server.h"

namespace {

// The status is the tool's exit code, or -1 when it could not be started or did not exit normally.
struct Outcome {
  int status;
  std::string out;
};

Outcome Vxlink(const std::string& args) {
  // The quotes keep a build path with spaces in one piece. popen reads standard output only, so
  // error output is joined to it for the tests to see both.
  const std::string command = "'" VX_BINARY_DIR "/tools/vxlink/vxlink' " + args + " 2>&1";
  FILE* p = popen(command.c_str(), "r");
  std::string out;
  char buffer[256];
  while (p && fgets(buffer, sizeof buffer, p)) out += buffer;
  // The -1 for a failed popen passes through the macros as well: its low seven bits are all set,
  // so WIFEXITED is false and the result is -1.
  const int status = p ? pclose(p) : -1;
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

struct SyncCase {
  const char* name;
  const char* user;
  int status;
  const char* said;
};
class VxlinkSyncTest : public ::testing::TestWithParam<SyncCase> {};

TEST_P(VxlinkSyncTest, SendsWhatWaitsAndSaysWhatIsLeft) {
  NEEDS_SHOP_SERVER();
  ShopServer::Empty();
  ScratchDir dir;
  std::string why;
  {
    // The inner block closes the store before the tool opens the same file. The name is relative,
    // and the tool inherits this process's working directory.
    auto store = OpenSqliteRecord("VXTOOL.DB", why);
    ASSERT_TRUE(store) << why;
    ASSERT_TRUE(store->Begin());
    // Adding the visit and ending it are journalled separately, which is why one visit gives the 2
    // events in the expected texts.
    const int64_t visit = store->AddVisit({{'1'}, {}, "", "", -1, -1, "", "", "", "", "2026-12-25 10:00:00"});
    ASSERT_TRUE(store->EndVisit(visit, "2026-12-25 10:01:00"));
    ASSERT_TRUE(store->Commit());
  }
  // The temporary stream is destroyed at the end of the statement, so the settings are on disk
  // before the tool starts.
  std::ofstream("VXTOOL.INI") << "record=" << ShopServer::As(GetParam().user) << "\n";
  const Outcome o = Vxlink("sync");
  EXPECT_EQ(o.status, GetParam().status) << o.out;
  EXPECT_NE(o.out.find(GetParam().said), std::string::npos) << o.out;
  // This holds for both cases: sending events on takes them out of the journal, not out of the
  // bench's history.
  EXPECT_NE(Vxlink("--local history").out.find("Visit 1 "), std::string::npos) << "the bench's own file keeps it";
}

INSTANTIATE_TEST_SUITE_P(
    Sync, VxlinkSyncTest,
    ::testing::Values(SyncCase{"Sent", "bench", 0, "2 events sent to the shop record; 0 waiting in VXTOOL.DB."},
                      SyncCase{"Refused", "nosuch", 3, "0 events sent to the shop record; 2 waiting in VXTOOL.DB."}),
    [](const auto& test) { return std::string(test.param.name); });

// A backlog that takes the server longer than one wait (here a server slowed
// to most of a second a batch, as a busy one over a slow line): sync goes on
// while each round sends something, tells the count so far as it goes, and
// leaves nothing waiting.
TEST(VxlinkSyncBacklog, GoesOnWhileTheServerTakesItAndShowsHowFar) {
  NEEDS_SHOP_SERVER();
  ShopServer::Empty();
  ScratchDir dir;
  std::string why;
  {
    auto store = OpenSqliteRecord("VXTOOL.DB", why);
    ASSERT_TRUE(store) << why;
    ASSERT_TRUE(store->Begin());
    // With two events a visit, 1300 visits leave 2600 waiting. One transaction around them spares
    // a commit for each visit.
    for (int i = 0; i < 1300; ++i) {
      const int64_t visit = store->AddVisit({{'1'}, {}, "", "", -1, -1, "", "", "", "", "2026-12-25 10:00:00"});
      ASSERT_TRUE(store->EndVisit(visit, "2026-12-25 10:01:00"));
    }
    ASSERT_TRUE(store->Commit());
  }
  // The trigger fires once per INSERT statement, not per row, so each statement costs 0.9 s
  // however many events it carries. PostgreSQL ignores what an AFTER trigger returns, hence the
  // NULL.
  ShopServer::Owner(
      "CREATE FUNCTION vxrecord.slowly() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN PERFORM pg_sleep(0.9); RETURN NULL; "
      "END$$");
  ShopServer::Owner(
      "CREATE TRIGGER slowly AFTER INSERT ON vxrecord.event FOR EACH STATEMENT EXECUTE FUNCTION vxrecord.slowly()");
  std::ofstream("VXTOOL.INI") << "record=" << ShopServer::Bench() << "\n";
  const Outcome o = Vxlink("sync");
  // The trigger goes first, because PostgreSQL refuses to drop a function a trigger still uses.
  // Both go before the checks: emptying the table would not remove them, and they would slow later
  // tests.
  ShopServer::Owner("DROP TRIGGER slowly ON vxrecord.event");
  ShopServer::Owner("DROP FUNCTION vxrecord.slowly()");
  EXPECT_EQ(o.status, 0) << o.out;
  EXPECT_NE(o.out.find("2600 events sent to the shop record; 0 waiting in VXTOOL.DB."), std::string::npos) << o.out;
  // The first and last places of the text differ only if it was printed at least twice, so a
  // progress line came before the final one.
  EXPECT_NE(o.out.find(" waiting in VXTOOL.DB.\n"), o.out.rfind(" waiting in VXTOOL.DB.\n")) << "the count as it goes: " << o.out;
  EXPECT_EQ(ShopServer::Count("SELECT count(*) FROM vxrecord.event"), 2600);
}

}  // namespace
