// PC CONFIG's shop record field: the server goes to VXTOOL.INI beside the
// configuration (never into the 211-byte file), and a connection string
// holding a password is refused and never written.
#include <gtest/gtest.h>

#include "core/program.h"
#include "headless_test.h"
#include "scratch_dir.h"

namespace {

class PcConfigShopRecord : public HeadlessTest {
 protected:
  // A first start opens the setup: F3 PC CONFIG, Tab six times to the field.
  void TypeIntoTheField(const std::string& keys) {
    Keys("F3 Tab Tab Tab Tab Tab Tab " + keys);
    RunUntilScriptEnds([] { RunProgram(); });
  }
  ScratchDir dir_;
};

TEST_F(PcConfigShopRecord, AServiceNameIsSavedBesideTheConfiguration) {
  TypeIntoTheField("text:service=shop Enter F8");
  EXPECT_EQ(ScratchDir::ReadFile("VXTOOL.INI"), "record=service=shop\n");
  EXPECT_EQ(ScratchDir::ReadFile("VX27.CFG").size(), 211u);
  EXPECT_EQ(ScratchDir::ReadFile("VX27.CFG").find("shop"), std::string::npos);
}

TEST_F(PcConfigShopRecord, APasswordIsRefusedAndNeverWritten) {
  TypeIntoTheField("text:host=shop Space text:password=secret Enter");
  EXPECT_NE(GridDump().find("Shop Record Setting Refused:"), std::string::npos) << GridDump();
  EXPECT_EQ(GridDump().find("secret"), std::string::npos) << "the field keeps what it held\n" << GridDump();
  EXPECT_FALSE(ScratchDir::Exists("VXTOOL.INI"));
  EXPECT_EQ(ScratchDir::ReadFile("VX27.CFG").find("secret"), std::string::npos);
}

}  // namespace
