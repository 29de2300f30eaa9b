// The record's storage on its own: the archive digest, and the schema
// version that a file carries from one version of the tool to the next.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "record/sha256.h"
#include "record/sqlite_record_store.h"
#include "scratch_dir.h"

namespace {

struct DigestCase {
  const char* name;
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

INSTANTIATE_TEST_SUITE_P(Cases, DigestTest, ::testing::ValuesIn(kDigests),
                         [](const ::testing::TestParamInfo<DigestCase>& i) { return std::string(i.param.name); });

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
    auto store = OpenSqliteRecord("VXTOOL.DB", why);
    ASSERT_TRUE(store) << why;
    VisitFacts v;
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
  sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  std::string why;
  EXPECT_FALSE(OpenSqliteRecord("VXTOOL.DB", why));
  EXPECT_NE(why.find("newer version"), std::string::npos) << why;
  EXPECT_EQ(UserVersion("VXTOOL.DB"), 99);
}

}  // namespace
