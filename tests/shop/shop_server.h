// The throw-away PostgreSQL server scripts/with-postgres started for these
// tests (its folder in VXTEST_PG_DIR): connection strings for a bench, the
// desk and the owner, the owner's statements, and the server stopped,
// killed and started again as the tests need.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "record/pg_session.h"

class ShopServer {
 public:
  static std::string Dir() {
    const char* d = std::getenv("VXTEST_PG_DIR");
    return d ? d : "";
  }
  static std::string As(const std::string& user) {
    const char* port = std::getenv("PGPORT");
    return "host=" + Dir() + " port=" + (port ? port : "5432") + " dbname=shop user=" + user;
  }
  static std::string Bench() { return As("bench"); }
  static std::string Desk() { return As("desk"); }
  // One statement as the database's owner; its first field.
  static std::string Owner(const std::string& sql) {
    PgSession s;
    s.Configure(As("vxadmin"), 10000, false);
    if (!s.Connect(10000)) {
      ADD_FAILURE() << "owner: " << s.LastError();
      return "";
    }
    std::optional<PgRows> rows = s.Run(sql, {}, 10000);
    if (!rows) ADD_FAILURE() << sql << ": " << s.LastError();
    return rows && rows->Count() > 0 ? rows->Text(0, 0) : "";
  }
  static long Count(const std::string& sql) { return std::stol("0" + Owner(sql)); }
  // stop, kill (as a crash) or start, by scripts/pg-scratch.
  static void Server(const std::string& what) {
    const std::string command = std::string(std::getenv("VXTEST_PG_SCRATCH")) + " " + what + " " + Dir();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  static void Empty() { Owner("TRUNCATE vxrecord.event"); }
};

// Every test here needs the server; run through scripts/with-postgres.
#define NEEDS_SHOP_SERVER()                                                      \
  do {                                                                           \
    if (ShopServer::Dir().empty()) GTEST_SKIP() << "run by scripts/with-postgres"; \
  } while (0)
