// The radio's software version as people read it.
#pragma once

#include <cstdint>
#include <string>

// The version byte (identity byte 13) as major.minor, one hex digit each:
// 0x31 is "3.1".
inline std::string SoftwareVersionText(uint8_t versionByte) {
  constexpr char kHexDigits[] = "0123456789ABCDEF";
  return {kHexDigits[versionByte >> 4], '.', kHexDigits[versionByte & 0x0F]};
}
