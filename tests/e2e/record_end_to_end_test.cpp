// The real vx27 against radiosim in tmux keeps its service record: the band
// limits programmed on the bandwidth screen, the program left, and vxlink
// history of that radio lists the write with its bytes before and after.
#include <cctype>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "end_to_end.h"
#include "sim/codeplug.h"

namespace {

constexpr uint16_t kBandBlock = 0xB667;
constexpr size_t kBandBlockLength = 44;  // and its checksum byte after it
constexpr size_t kTxLowerLowByte = 5;    // the byte one Up on Tx Lower changes

bool IsHexByte(const std::string& token) {
  return token.size() == 2 && std::isxdigit(static_cast<unsigned char>(token[0])) &&
         std::isxdigit(static_cast<unsigned char>(token[1]));
}

// The bytes listed after the word `label` in the history's text.
std::vector<uint8_t> BytesAfter(const std::string& history, const std::string& label) {
  std::istringstream in(history);
  std::string token;
  while (in >> token && token != label) {
  }
  std::vector<uint8_t> bytes;
  while (in >> token && IsHexByte(token)) bytes.push_back(static_cast<uint8_t>(std::stoi(token, nullptr, 16)));
  return bytes;
}

TEST(RecordEndToEnd, BandwidthProgrammedIsInVxlinkHistoryWithItsBytesBeforeAndAfter) {
  if (!EndToEnd::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  EndToEnd e;
  ASSERT_TRUE(e.StartRadio()) << e.RadioLog();
  ASSERT_TRUE(e.StartProgram());
  // A first start opens the computer setup; F10 leaves it, any key the sign-on.
  ASSERT_TRUE(e.WaitForText("CONFIGURE COMPUTER")) << e.Screen();
  ASSERT_TRUE(e.PressUntil("F10", "Press Any Key To Continue")) << e.Screen();
  ASSERT_TRUE(e.PressUntil("Space", "MAIN MENU")) << e.Screen();
  ASSERT_TRUE(e.PressUntil("F4", "RADIO INFORMATION MENU")) << e.Screen();
  ASSERT_TRUE(e.PressUntil("F2", "Tx Bandwidth =    403.00000")) << e.Screen();
  // Keys typed while the screen still reads the radio are dropped (the
  // type-ahead is emptied before each wait): Up again until it is taken.
  ASSERT_TRUE(e.PressUntil("Up", "Tx Bandwidth =    403.00500", "Tx Bandwidth =    403.00000")) << e.Screen();
  ASSERT_TRUE(e.PressUntil("F8", "Radio Programmed And Verified.")) << e.Screen();
  EXPECT_TRUE(e.WaitForText("Recorded In Service Record.")) << e.Screen();

  // Out of the screen, the menu and the program.
  ASSERT_TRUE(e.PressUntil("F10", "RADIO INFORMATION MENU")) << e.Screen();
  ASSERT_TRUE(e.PressUntil("F10", "MAIN MENU")) << e.Screen();
  ASSERT_TRUE(e.ExitFromTheMainMenu()) << e.Screen();
  EXPECT_EQ(e.ProgramStatus(), "0");

  const std::string serial = FactorySerial(RadioModel::Vx27);
  const std::string history = e.CommandOutput({std::string(VX_BINARY_DIR) + "/tools/vxlink/vxlink", "--record",
                                               (e.Folder() / "VXTOOL.DB").string(), "history", serial});
  ASSERT_NE(history.find("Visit 1 "), std::string::npos) << history;
  EXPECT_NE(history.find("serial " + serial), std::string::npos) << history;
  EXPECT_EQ(history.find("Visit 2"), std::string::npos) << "one visit\n" << history;
  EXPECT_NE(history.find("write B667 (45 bytes): verified, read back equal"), std::string::npos) << history;

  // Before: the block as radiosim's radio left the factory. After: one step
  // up on Tx Lower, and the checksum byte that goes with it.
  const MemoryImage factory = BuildCodeplug(CodeplugOptions{});
  const std::vector<uint8_t> asMade(factory.begin() + kBandBlock, factory.begin() + kBandBlock + kBandBlockLength + 1);
  const std::vector<uint8_t> before = BytesAfter(history, "before");
  const std::vector<uint8_t> after = BytesAfter(history, "after");
  EXPECT_EQ(before, asMade) << history;
  std::vector<uint8_t> expected = asMade;
  expected[kTxLowerLowByte] = static_cast<uint8_t>(expected[kTxLowerLowByte] + 1);
  expected[kBandBlockLength] = static_cast<uint8_t>(expected[kBandBlockLength] - 1);
  EXPECT_EQ(after, expected) << history;
}

}  // namespace
