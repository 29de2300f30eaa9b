// Where a bench's record goes besides its own file: the shop record's
// server (a libpq connection string, URI or pg_service.conf service name)
// and the bench's name in it. Kept in VXTOOL.INI beside the configuration
// file, never inside it (the old tool reads that file), as
//   record=service=shop
//   bench=Bench 5
// VXTOOL_RECORD and VXTOOL_BENCH in the environment take their place. No
// password is kept in our files: a record= line holding one is refused.
#pragma once

#include <string>

inline constexpr char kShopRecordSettingFile[] = "VXTOOL.INI";

struct ShopRecordSetting {
  std::string server;   // "" for none: the bench keeps its own file only
  std::string bench;    // "" for the host's name
  std::string refused;  // why the file's server was refused, or ""
};

// The file's text read, and written back.
ShopRecordSetting ParseShopRecordSetting(const std::string& text);
std::string ShopRecordSettingText(const ShopRecordSetting& setting);
// What is in force: the file's text (as read) under the environment's.
ShopRecordSetting ShopRecordSettingInForce(const std::string& fileText);

// VXTOOL.INI in the current directory through the platform's files ("" when
// missing), and written whole in one step (false on failure).
std::string ReadShopRecordSettingFile();
bool SaveShopRecordSetting(const ShopRecordSetting& setting);
