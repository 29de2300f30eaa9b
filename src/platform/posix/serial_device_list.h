// The serial devices of this machine, as the kernel lists them, with the
// stable names udev gives USB adapters, so that a technician can tell which
// device is the interface box's adapter.
#pragma once

#include <string>
#include <vector>

struct SerialDeviceInfo {
  std::string path;    // "/dev/ttyUSB0"
  std::string driver;  // "ftdi_sio", "serial8250"; "" when unknown
  std::vector<std::string> stableNames;  // "/dev/serial/by-id/usb-FTDI_..."; may be empty
};

// Every tty with a device behind it, by name; 8250-style ports that the
// kernel found no UART for are left out. sysRoot and devRoot are "/sys" and
// "/dev" on a real machine.
std::vector<SerialDeviceInfo> ListSerialDevices(const std::string& sysRoot = "/sys",
                                                const std::string& devRoot = "/dev");

// Whether the device looks like the interface box's usual cable, a USB
// serial adapter: a USB serial driver, a /dev/serial/by-id name, or a
// ttyUSB or ttyACM name.
bool IsUsbSerialAdapter(const SerialDeviceInfo& device);
// The name to bind a port to: its /dev/serial/by-id name when it has one
// (it stays when the adapter is plugged into another socket or comes back
// after a reset), otherwise its path.
std::string LastingDeviceName(const SerialDeviceInfo& device);
