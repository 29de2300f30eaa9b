// The serial number screen against the simulated radio: a programmed serial
// number is shown and kept; a blank one must be programmed before leaving.
#include <gtest/gtest.h>

#include <string>

#include "radio_info_fixture.h"
#include "radioinfo/serial_number_screen.h"
#include "screen/keyboard.h"
#include "ui/menu_bar_numbers.h"
#include "ui/menu_bars.h"

namespace {

constexpr uint16_t kIdentity = 0xB600;
constexpr uint8_t kWrite = 'Y';

class SerialNumberTest : public RadioInfoTest {
 protected:
  // True when the screen was still open when the keys ran out.
  bool Run(const std::string& keys) {
    Script(keys);
    return RunScreen([] { SerialNumberScreen(kViewMenuBar); });
  }
  std::string Shown() const { return ScreenText(15, 33, 10); }
  std::string Status() const { return ScreenText(4, 42, 38) + "|" + ScreenText(5, 42, 38); }
  static std::string Padded(const std::string& a, const std::string& b) {
    return a + std::string(38 - a.size(), ' ') + "|" + b + std::string(38 - b.size(), ' ');
  }
};

TEST(SerialNumberText, OnlyTenBlanksCountAsBlank) {
  EXPECT_TRUE(IsBlankSerialNumber("          "));
  EXPECT_FALSE(IsBlankSerialNumber(std::string(10, '\0')));
  EXPECT_FALSE(IsBlankSerialNumber("         "));
  EXPECT_FALSE(IsBlankSerialNumber("    1     "));
}

TEST_F(SerialNumberTest, AProgrammedSerialNumberIsShownAndCannotBeTyped) {
  const int beeps = Beeps();
  ASSERT_TRUE(Run("text:ab"));
  EXPECT_EQ(ScreenText(9, 25, 17), "RADIO INFORMATION");
  EXPECT_EQ(ScreenText(15, 21, 12), "Serial No = ");
  EXPECT_EQ(Shown(), "527H041902");
  EXPECT_EQ(Beeps(), beeps + 2);
  EXPECT_NE(RowText(5).find(":S/N PROG"), std::string::npos);
  EXPECT_EQ(ScreenText(2, 42, 36), "View Only. Field May NOT Be Changed.");

  ASSERT_FALSE(Run("F10"));
  EXPECT_EQ(gKeyboard.CurrentKey, KeyNone);
  EXPECT_EQ(CountRequests(kWrite, kIdentity), 0);
}

TEST_F(SerialNumberTest, ABlankSerialNumberKeepsTheScreenOpenUntilOneIsProgrammed) {
  UseRadio(RadioModel::Vx27, true);
  ASSERT_TRUE(Run("F10 wait Esc"));
  EXPECT_EQ(ScreenText(2, 42, 35), "Enter Radio Serial Number Directly.");
  EXPECT_EQ(Status(), Padded("Serial Number Empty !", "Must Program S/N Before Exit"));
  EXPECT_EQ(MemoryText(kIdentity, 10), std::string(10, ' '));

  // Four small letters over the start of the field, programmed in capitals.
  ASSERT_FALSE(Run("text:ab1c F8 wait F10"));
  EXPECT_EQ(MemoryText(kIdentity, 10), "AB1C      ");
  EXPECT_EQ(SumOf(kIdentity, 43), 0);
  EXPECT_EQ(gKeyboard.CurrentKey, KeyNone);
}

TEST_F(SerialNumberTest, TenBlanksProgrammedStillKeepTheScreenOpen) {
  UseRadio(RadioModel::Vx27, true);
  ASSERT_TRUE(Run("F8 wait Esc"));
  EXPECT_EQ(CountRequests(kWrite, kIdentity), 1);
  EXPECT_EQ(Status(), Padded("Serial Number Empty !", "Must Program S/N Before Exit"));
}

TEST_F(SerialNumberTest, OnlyEnterAndF8AcceptTypedText) {
  UseRadio(RadioModel::Vx27, true);
  ASSERT_TRUE(Run("text:x1 Tab wait F8 wait"));
  EXPECT_EQ(Shown(), std::string(10, ' '));
  EXPECT_EQ(MemoryText(kIdentity, 10), std::string(10, ' '));

  ASSERT_TRUE(Run("text:x1 Enter wait F8 wait"));
  EXPECT_EQ(Shown(), "X1        ");
  EXPECT_EQ(MemoryText(kIdentity, 10), "X1        ");
}

TEST_F(SerialNumberTest, ArchivesTheIdentityBlockAsRead) {
  UseRadio(RadioModel::Vx27, true);
  const std::vector<uint8_t> before = Memory(kIdentity, 43);
  ASSERT_TRUE(Run("text:q7 F8 wait text:q8 F8 wait"));
  EXPECT_EQ(MemoryText(kIdentity, 10), "Q8        ");
  const std::vector<std::string> files = ArchiveFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].substr(0, 14), "NOSERIAL_B600_");
  const BlockArchive a = ReadArchive(files[0]);
  EXPECT_EQ(a.serial, "");
  EXPECT_EQ(a.address, kIdentity);
  EXPECT_EQ(a.block, std::vector<uint8_t>(before.begin(), before.begin() + 42));
  EXPECT_EQ(a.checksum, before[42]);
}

// The box on the way out (a blank serial number over a block that could not
// be read) is answered, and the key that left is still the one that counts:
// Esc unwinds the menus above as well, F10 leaves this screen only.
TEST_F(SerialNumberTest, LeavingThroughTheUnreadBlockBoxKeepsTheLeavingKey) {
  for (const char* key : {"F10", "Esc"}) {
    SCOPED_TRACE(key);
    UseRadio(RadioModel::Vx27, true);
    // The opening sequence sends three commands before the block read.
    Arm("noreply", 3, 5);
    ASSERT_TRUE(Run(std::string(key) + " wait"));
    EXPECT_NE(GridDump().find("Radio Block Could Not Be Read:"), std::string::npos) << GridDump();
    UseRadio(RadioModel::Vx27, true);
    Arm("noreply", 3, 5);
    ASSERT_FALSE(Run(std::string(key) + " wait F2"));
    EXPECT_TRUE(World().ScriptEmpty()) << "the box took the F2";
    const bool escape = std::string(key) == "Esc";
    EXPECT_EQ(gKeyboard.CurrentKey, escape ? KeyLeave : KeyNone);
    EXPECT_EQ(gMenuState.EscapePending, escape);
    EXPECT_EQ(CountRequests(kWrite, kIdentity), 0);
  }
}

}  // namespace
