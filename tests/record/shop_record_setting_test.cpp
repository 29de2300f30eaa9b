// The shop record's setting as VXTOOL.INI holds it: what is taken, and that
// no password is ever taken from our files.
#include "record/shop_record_setting.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct SettingCase {
  const char* name;
  const char* text;
  const char* server;   // taken
  const char* bench;
  const char* refused;  // in the reason, "" when taken
};

class ShopRecordSettingTest : public ::testing::TestWithParam<SettingCase> {};

TEST_P(ShopRecordSettingTest, TakesTheServerAndRefusesAPassword) {
  const SettingCase& c = GetParam();
  const ShopRecordSetting s = ParseShopRecordSetting(c.text);
  EXPECT_EQ(s.server, c.server);
  EXPECT_EQ(s.bench, c.bench);
  if (*c.refused) {
    EXPECT_NE(s.refused.find(c.refused), std::string::npos) << s.refused;
  } else {
    EXPECT_EQ(s.refused, "");
    EXPECT_EQ(ParseShopRecordSetting(ShopRecordSettingText(s)).server, s.server) << "written back as read";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Setting, ShopRecordSettingTest,
    ::testing::Values(
        SettingCase{"ConnectionString", "record=host=shop dbname=shop user=bench5 sslmode=verify-full\nbench=Bench 5\n",
                    "host=shop dbname=shop user=bench5 sslmode=verify-full", "Bench 5", ""},
        SettingCase{"ServiceName", "record=shop\r\n", "shop", "", ""},
        SettingCase{"Uri", "  record = postgresql://bench5@shop/shop?sslmode=require  \n",
                    "postgresql://bench5@shop/shop?sslmode=require", "", ""},
        SettingCase{"PasswordKeyword", "record=host=shop password=secret\n", "", "", "password"},
        SettingCase{"PasswordInUri", "record=postgresql://bench5:secret@shop/shop\n", "", "", "password"},
        SettingCase{"PasswordInUriQuery", "record=postgresql://shop/shop?password=secret\n", "", "", "password"},
        SettingCase{"Unparsable", "record=host='shop\n", "", "", "unterminated"},
        SettingCase{"ControlBytesInTheReason", "record=host=shop \x1b[2J\xc2\x9b" "0m\n", "", "", "after \"?[2J??0m\""},
        SettingCase{"Nothing", "# no shop record\n", "", "", ""}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(ShopRecordSettingInForce, TheEnvironmentTakesTheFilesPlace) {
  setenv("VXTOOL_RECORD", "service=other", 1);
  setenv("VXTOOL_BENCH", "Bench 9", 1);
  const ShopRecordSetting s = ShopRecordSettingInForce("record=host=shop password=secret\nbench=Bench 5\n");
  unsetenv("VXTOOL_RECORD");
  unsetenv("VXTOOL_BENCH");
  EXPECT_EQ(s.server, "service=other");
  EXPECT_EQ(s.bench, "Bench 9");
  EXPECT_EQ(s.refused, "");
}

}  // namespace
