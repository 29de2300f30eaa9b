// A shop record that sends what no bench of ours wrote: an alignment with
// words where its numbers go (any bench may insert events), and a server
// whose notices hold control bytes. The reader refuses the visit with a
// plain reason and nothing reaches the terminal.
#include <gtest/gtest.h>

#include "record/server_record_store.h"
#include "shop_server.h"

namespace {

class HostileShopRecord : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    NEEDS_SHOP_SERVER();
    ShopServer::Empty();
  }
};

TEST_P(HostileShopRecord, AnAlignmentThatIsNotOursIsRefusedNotThrown) {
  ShopServer::Owner(
      "INSERT INTO vxrecord.event(bench, seq, kind, visit, at, serial) VALUES"
      " ('other', 1, 'visit', 1, '2026-12-25T10:00:00Z', '\\x31323334353637383930'::bytea)");
  ShopServer::Owner(std::string("INSERT INTO vxrecord.event(bench, seq, kind, visit, at, detail) VALUES"
                                " ('other', 2, 'alignment', 1, '2026-12-25T10:01:00Z', '") +
                    GetParam() + "')");
  const int64_t id = std::stoll(ShopServer::Owner("SELECT id FROM vxrecord.visit"));
  std::string why;
  auto shop = OpenServerRecord(ShopServer::Desk(), 5000, why);
  ASSERT_TRUE(shop) << why;
  VisitRecord record;
  bool loaded = true;
  ASSERT_NO_THROW(loaded = shop->LoadVisit(id, record));
  EXPECT_FALSE(loaded);
  EXPECT_NE(shop->LastError().find("not of its kind"), std::string::npos) << shop->LastError();
  // As vxlink's history reads it: each visit loaded on the way, the reason kept to the end.
  ASSERT_NO_THROW(shop->EachVisit(std::nullopt, "", [&](const VisitRow& v) { return shop->LoadVisit(v.id, record); }));
  EXPECT_NE(shop->LastError().find("not of its kind"), std::string::npos) << shop->LastError();
}

INSTANTIATE_TEST_SUITE_P(
    Details, HostileShopRecord,
    ::testing::Values(R"({"name": "low port", "target": "abc"})", R"({"name": "low port", "tolerance": 1e400})",
                      R"({"name": "low port", "as_found_value": "twelve"})",
                      R"({"name": "low port", "as_left_value": 1.5})",
                      R"({"name": "low port", "steps": [{"pass": "x", "value": 1}]})",
                      R"({"name": "low port", "steps": [{"pass": 1, "value": 1, "measured": "high"}]})"));

// A visit and a write of megabytes (any bench may insert events, of any
// size) are read cut to what a bench of ours writes: the reader's memory and
// time stay those of a true visit.
TEST(HostileShopServer, AHugeRowIsReadCutToItsFieldsSize) {
  NEEDS_SHOP_SERVER();
  ShopServer::Empty();
  ShopServer::Owner(
      "INSERT INTO vxrecord.event(bench, seq, kind, visit, at, serial, model_description, host) VALUES"
      " ('other', 1, 'visit', 1, '2026-12-25T10:00:00Z', '\\x31323334353637383930'::bytea,"
      " repeat('x', 8000000), repeat('h', 8000000))");
  ShopServer::Owner(
      "INSERT INTO vxrecord.event(bench, seq, kind, visit, ref, at, address, bytes, written, file) VALUES"
      " ('other', 2, 'write', 1, 1, '2026-12-25T10:01:00Z', 46667, decode(repeat('5a', 4000000), 'hex'),"
      " decode(repeat('5b', 4000000), 'hex'), repeat('f', 8000000))");
  std::string why;
  auto shop = OpenServerRecord(ShopServer::Desk(), 5000, why);
  ASSERT_TRUE(shop) << why;
  const std::vector<VisitRow> visits = shop->Visits(std::nullopt, "");
  ASSERT_EQ(visits.size(), 1u) << shop->LastError();
  EXPECT_LE(visits[0].modelDescription.size(), 256u);
  EXPECT_LE(visits[0].host.size(), 256u);
  VisitRecord record;
  ASSERT_TRUE(shop->LoadVisit(visits[0].id, record)) << shop->LastError();
  ASSERT_EQ(record.writes.size(), 1u);
  EXPECT_LE(record.writes[0].before.size(), 4096u);
  EXPECT_LE(record.writes[0].written.size(), 4096u);
  EXPECT_LE(record.writes[0].archive.size(), 256u);
}

TEST(HostileShopServer, ItsNoticesNeverReachTheTerminal) {
  NEEDS_SHOP_SERVER();
  PgSession s;
  s.Configure(ShopServer::Desk(), 5000);
  ASSERT_TRUE(s.Connect(5000)) << s.LastError();
  ::testing::internal::CaptureStderr();
  const bool ran = s.Run("DO $$BEGIN RAISE WARNING E'\\x1b]0;owned\\x07\\x1b[2J'; END$$", {}, 5000).has_value();
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(ran) << s.LastError();
  EXPECT_EQ(printed.find('\x1b'), std::string::npos) << printed;
}

}  // namespace
