/*
 * Tests the search for serial ports against an imitation of the sys and dev trees, so no hardware
 * is needed. BuildMachine lays out the trees in a scratch directory, ListSerialDevices is given
 * both roots, and the resulting entries are checked directly or handed to IsUsbSerialAdapter and
 * LastingDeviceName.
 */
#include "platform/posix/serial_device_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "scratch_dir.h"

namespace fs = std::filesystem;

namespace {

// A machine with a real UART, an unused 8250 port, a USB adapter with its
// udev names, a virtual console and a pty.
void BuildMachine(const fs::path& root) {
  const fs::path sys = root / "sys", dev = root / "dev";
  // Makes one sys/class/tty entry. An empty type or driver leaves out that file or link
  // altogether, which is how the virtual console and the pty differ from real ports.
  auto tty = [&](const std::string& name, const std::string& type, const std::string& driver) {
    const fs::path dir = sys / "class" / "tty" / name;
    fs::create_directories(dir);
    if (!type.empty()) std::ofstream(dir / "type") << type << "\n";
    if (!driver.empty()) {
      fs::create_directories(sys / "devices" / name / "drv" / driver);
      fs::create_directories(sys / "devices" / name / "dev");
      fs::create_directory_symlink(sys / "devices" / name / "dev", dir / "device");
      // This path runs through the device link made just before, so the driver link really lands
      // in devices/<name>/dev. The driver's name is the last part of the link's target.
      fs::create_directory_symlink(sys / "devices" / name / "drv" / driver, dir / "device" / "driver");
    }
  };
  tty("ttyS0", "4", "serial8250");
  // Differs from ttyS0 only in its type of 0, and that alone must keep it off the list.
  tty("ttyS1", "0", "serial8250");
  tty("ttyUSB0", "", "ftdi_sio");
  tty("tty1", "", "");
  tty("ptmx", "", "");
  // The links point two levels up, to dev/ttyUSB0, which is never created: matching a stable name
  // to its port must work with a dangling link.
  fs::create_directories(dev / "serial" / "by-id");
  fs::create_directories(dev / "serial" / "by-path");
  fs::create_symlink("../../ttyUSB0", dev / "serial" / "by-id" / "usb-FTDI_FT232R_USB_UART_A5XK3RJT-if00-port0");
  fs::create_symlink("../../ttyUSB0", dev / "serial" / "by-path" / "pci-0000:00:14.0-usb-0:2:1.0-port0");
}

TEST(SerialDeviceListTest, ListsRealPortsWithTheirDriversAndStableNames) {
  ScratchDir scratch;
  BuildMachine(scratch.path());
  const auto devices = ListSerialDevices(scratch.path() + "/sys", scratch.path() + "/dev");
  // An assertion that stops the test, since the lines below index both entries.
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].path, scratch.path() + "/dev/ttyS0");
  EXPECT_EQ(devices[0].driver, "serial8250");
  EXPECT_TRUE(devices[0].stableNames.empty());
  EXPECT_EQ(devices[1].path, scratch.path() + "/dev/ttyUSB0");
  EXPECT_EQ(devices[1].driver, "ftdi_sio");
  ASSERT_EQ(devices[1].stableNames.size(), 2u);
  // The by-id name has to come before the by-path one, as LastingDeviceName is expected to give
  // this same name.
  EXPECT_EQ(devices[1].stableNames[0],
            scratch.path() + "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A5XK3RJT-if00-port0");
}

TEST(SerialDeviceListTest, TheUsbAdapterIsTheLikelyInterfaceBoxByItsLastingName) {
  ScratchDir scratch;
  BuildMachine(scratch.path());
  const auto devices = ListSerialDevices(scratch.path() + "/sys", scratch.path() + "/dev");
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_FALSE(IsUsbSerialAdapter(devices[0]));
  EXPECT_TRUE(IsUsbSerialAdapter(devices[1]));
  // Without a stable name the plain device path is the answer.
  EXPECT_EQ(LastingDeviceName(devices[0]), scratch.path() + "/dev/ttyS0");
  EXPECT_EQ(LastingDeviceName(devices[1]),
            scratch.path() + "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A5XK3RJT-if00-port0");
  EXPECT_TRUE(IsUsbSerialAdapter({"/dev/ttyACM0", "", {}})) << "by its name alone";
}

TEST(SerialDeviceListTest, MachineWithoutSerialDevicesListsNone) {
  ScratchDir scratch;
  // Neither sys nor dev was made in the scratch directory, so missing roots must give an empty
  // list and not an error.
  EXPECT_TRUE(ListSerialDevices(scratch.path() + "/sys", scratch.path() + "/dev").empty());
}

}  // namespace
