// A long path or device name cut to fit a line of the screen.
#pragma once

#include <string>
#include <string_view>

// name in at most room characters: whole when it fits, otherwise its end
// behind "...", which is where one USB adapter's stable name or one data
// file's path differs from another ("...T232R_USB_UART_A6008isP-if00-port0").
inline std::string NameByItsEnd(std::string_view name, size_t room) {
  constexpr std::string_view kCut = "...";
  if (name.size() <= room) return std::string(name);
  if (room <= kCut.size()) return std::string(name.substr(name.size() - room));
  return std::string(kCut) + std::string(name.substr(name.size() - (room - kCut.size())));
}
