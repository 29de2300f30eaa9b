// Input: bytes 0 and 1 are the topic asked for (little-endian); the rest is
// the help file. A found topic's text lies inside the file, and the reader
// reads nothing outside it (the sanitizers watch).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "help/help_file.h"
#include "platform/memory_file_system.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  MemoryFileSystem files;
  files.Put("VX27.HLP", std::vector<uint8_t>(data + 2, data + size));
  const long fileSize = static_cast<long>(size - 2);
  const int handle = files.Open("VX27.HLP", OpenMode::Read);
  const long topic = data[0] | (data[1] << 8);

  long indexEnd = 0;
  const HelpIndexEndResult r = ReadHelpIndexEnd(files, handle, indexEnd);
  if ((r == HelpIndexEndResult::Empty) != (fileSize == 0)) __builtin_trap();
  if (r != HelpIndexEndResult::Read) return 0;
  if (indexEnd < 0 || indexEnd > kHelpIndexEndMax) __builtin_trap();

  HelpTopicPlace place;
  if (FindHelpTopic(files, handle, indexEnd, topic, place)) {
    if (place.TextOffset < 0 || place.TextOffset > place.EndOffset || place.EndOffset > fileSize) __builtin_trap();
    if (place.LineCountLimit < 0 || place.LineCountLimit > kHelpLineCountMax) __builtin_trap();
    std::vector<uint8_t> text(static_cast<size_t>(place.EndOffset - place.TextOffset));
    if (files.Read(handle, text.data(), static_cast<long>(text.size())) != static_cast<long>(text.size())) __builtin_trap();
  }
  HelpIndexRecord record;
  for (long k = 0; ReadHelpIndexRecord(files, handle, indexEnd, k, record); ++k) {
    if (kHelpIndexStart + (k + 1) * kHelpIndexRecordSize > indexEnd) __builtin_trap();
  }
  return 0;
}
