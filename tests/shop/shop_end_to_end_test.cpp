// Two benches of one shop, the real vx27 in tmux against a radiosim each,
// sharing the shop record: bench A programs a radio, bench B identifies the
// same radio and shows A's visit, and vxlink history from a third folder
// (the service desk's) lists both benches' work.
#include <fstream>

#include "e2e/end_to_end.h"
#include "shop_server.h"
#include "sim/codeplug.h"

namespace {

void JoinShop(const std::filesystem::path& folder, const std::string& user, const std::string& bench) {
  std::ofstream(folder / "VXTOOL.INI") << "record=" << ShopServer::As(user) << "\n"
                                       << (bench.empty() ? "" : "bench=" + bench + "\n");
}

// Past the first start's setup and sign-on to the radio information menu,
// which identifies the radio, until shown shows.
void ToRadioInformation(EndToEnd& e, const std::string& shown) {
  ASSERT_TRUE(e.ToMainMenu()) << e.Screen();
  ASSERT_TRUE(e.PressUntil("F4", shown)) << e.Screen();
}

TEST(ShopEndToEnd, BenchBShowsBenchAsVisitAndTheDeskListsBoth) {
  NEEDS_SHOP_SERVER();
  if (!EndToEnd::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  ShopServer::Empty();
  EndToEnd a;
  JoinShop(a.Folder(), "bench", "Bench A");
  ASSERT_TRUE(a.StartRadio()) << a.RadioLog();
  ASSERT_TRUE(a.StartProgram());
  ToRadioInformation(a, "RADIO INFORMATION MENU");
  ASSERT_TRUE(a.PressUntil("F2", "Tx Bandwidth =    403.00000")) << a.Screen();
  ASSERT_TRUE(a.PressUntil("Up", "Tx Bandwidth =    403.00500", "Tx Bandwidth =    403.00000")) << a.Screen();
  ASSERT_TRUE(a.PressUntil("F8", "Recorded In Service Record.")) << a.Screen();
  // Leaving the menu ends the visit, and the visit's end sends it on.
  ASSERT_TRUE(a.PressUntil("F10", "RADIO INFORMATION MENU")) << a.Screen();
  ASSERT_TRUE(a.PressUntil("F10", "MAIN MENU")) << a.Screen();

  EndToEnd b;
  JoinShop(b.Folder(), "bench", "Bench B");
  ASSERT_TRUE(b.StartRadio()) << b.RadioLog();
  ASSERT_TRUE(b.StartProgram());
  ToRadioInformation(b, "Last Visit Of This Radio:");
  EXPECT_TRUE(b.WaitForText(" On Bench A")) << b.Screen();
  EXPECT_TRUE(b.WaitForText("1 Write.")) << b.Screen();
  ASSERT_TRUE(b.PressUntil("F2", "RADIO INFORMATION MENU")) << b.Screen();
  ASSERT_TRUE(b.PressUntil("F10", "MAIN MENU")) << b.Screen();

  EndToEnd desk;
  JoinShop(desk.Folder(), "desk", "");
  const std::string serial = FactorySerial(RadioModel::Vx27);
  const std::string history = desk.CommandOutput(
      {"sh", "-c", "cd '" + desk.Folder().string() + "' && '" VX_BINARY_DIR "/tools/vxlink/vxlink' history " + serial});
  EXPECT_NE(history.find(" on Bench A by "), std::string::npos) << history;
  EXPECT_NE(history.find(" on Bench B by "), std::string::npos) << history;
  EXPECT_NE(history.find("write B667 (45 bytes): verified, read back equal"), std::string::npos) << history;
  const std::string local = desk.CommandOutput(
      {"sh", "-c", "cd '" + desk.Folder().string() + "' && '" VX_BINARY_DIR "/tools/vxlink/vxlink' --local history"});
  EXPECT_EQ(local.find("Bench"), std::string::npos) << "the desk's folder has no record of its own\n" << local;
}

}  // namespace
