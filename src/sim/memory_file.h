// A radio's memory image kept in a file: exactly 65536 bytes, address 0 first.
#pragma once

#include <string>

#include "sim/codeplug.h"

// Returns false with a readable reason when the file cannot be read or is
// not a memory image (wrong size).
bool LoadMemoryImage(const std::string& path, MemoryImage& image, std::string& error);
// Writes the image through a temporary file beside it that then replaces the
// old one, so an interrupted save never leaves half an image. Returns false
// with a readable reason on failure; the old file is then unchanged.
bool SaveMemoryImage(const std::string& path, const MemoryImage& image, std::string& error);
