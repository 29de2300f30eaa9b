/*
 * Walks the tty class directory of sysfs and keeps the entries that have a device behind them,
 * each with its path, driver and udev links. The links are gathered first, in a map keyed by the
 * kernel's device name, where each tty then looks itself up. A directory that cannot be opened
 * counts as empty. The two functions at the end judge one record by its text alone and do not go
 * back to the file system.
 */
#include "platform/posix/serial_device_list.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Answers an empty string for a file that is missing or cannot be read, the same as for an empty
// one.
std::string FirstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

// /dev/serial/by-id and by-path links, by the device name they point to.
std::map<std::string, std::vector<std::string>> StableNames(const fs::path& devRoot) {
  std::map<std::string, std::vector<std::string>> names;
  for (const char* kind : {"by-id", "by-path"}) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(devRoot / "serial" / kind, ec)) {
      std::error_code linkError;
      const fs::path target = fs::read_symlink(entry.path(), linkError);
      if (linkError) continue;
      // Only the last part of the target counts: "../../ttyUSB0" is filed under "ttyUSB0", the
      // name sysfs uses.
      names[target.filename().string()].push_back(entry.path().string());
    }
  }
  // Directory order is not defined; sorting makes LastingDeviceName pick the same link every time.
  for (auto& [device, list] : names) std::sort(list.begin(), list.end());
  return names;
}

}  // namespace

std::vector<SerialDeviceInfo> ListSerialDevices(const std::string& sysRoot, const std::string& devRoot) {
  const auto stable = StableNames(devRoot);
  std::vector<SerialDeviceInfo> devices;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(fs::path(sysRoot) / "class" / "tty", ec)) {
    const std::string name = entry.path().filename().string();
    std::error_code deviceError;
    if (!fs::exists(entry.path() / "device", deviceError)) continue;  // virtual consoles, ptys
    // 8250-style ports exist whether or not there is a UART behind them.
    const std::string type = FirstLine(entry.path() / "type");
    // rfind from position 0 is a prefix test, so the type matters for ttyS names alone.
    if (name.rfind("ttyS", 0) == 0 && (type.empty() || type == "0")) continue;
    SerialDeviceInfo info;
    info.path = (fs::path(devRoot) / name).string();
    std::error_code driverError;
    const fs::path driver = fs::read_symlink(entry.path() / "device" / "driver", driverError);
    if (!driverError) info.driver = driver.filename().string();
    if (const auto it = stable.find(name); it != stable.end()) info.stableNames = it->second;
    devices.push_back(std::move(info));
  }
  // The order is by text, so ttyUSB10 comes before ttyUSB2.
  std::sort(devices.begin(), devices.end(),
            [](const SerialDeviceInfo& a, const SerialDeviceInfo& b) { return a.path < b.path; });
  return devices;
}

bool IsUsbSerialAdapter(const SerialDeviceInfo& d) {
  static constexpr std::string_view kUsbDrivers[] = {"ftdi_sio", "pl2303", "cp210x", "ch341", "cdc_acm", "usbserial",
                                                     "option", "ti_usb_3410_5052", "io_ti", "mos7840", "oti6858"};
  if (std::find(std::begin(kUsbDrivers), std::end(kUsbDrivers), d.driver) != std::end(kUsbDrivers)) return true;
  if (std::any_of(d.stableNames.begin(), d.stableNames.end(),
                  [](const std::string& n) { return n.find("/serial/by-id/") != std::string::npos; })) {
    return true;
  }
  const std::string name = fs::path(d.path).filename().string();
  return name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0;
}

std::string LastingDeviceName(const SerialDeviceInfo& d) {
  for (const std::string& n : d.stableNames) {
    if (n.find("/serial/by-id/") != std::string::npos) return n;
  }
  return d.path;
}
