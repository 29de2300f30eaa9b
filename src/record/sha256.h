// SHA-256 of a byte string, for the record of each archive written: the
// digest lets a shop prove later that an archive is the one the tool wrote.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// The digest as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::span<const uint8_t> bytes);
