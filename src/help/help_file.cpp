/*
 * Reads and writes the help file's index and finds a topic's text through it. A reader calls
 * ReadHelpIndexEnd first and hands the indexEnd it gets to FindHelpTopic, which walks the records
 * with ReadHelpIndexRecord. The file stays the caller's to open and close.
 */
#include "help/help_file.h"

#include <cstdio>

#include "platform/file_system.h"

long ParseHelpField(std::string_view field) {
  size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;
  if (i == field.size()) return 0;
  long value = 0;
  for (; i < field.size(); ++i) {
    // One character that is no digit spoils the whole field: "12 " and "-5" both read as 0, so
    // offsets are never negative.
    if (field[i] < '0' || field[i] > '9') return 0;
    value = value * 10 + (field[i] - '0');
  }
  return value;
}

HelpIndexRecord DecodeHelpIndexRecord(std::string_view raw) {
  // "  101  1234 7" gives topic 101, offset 1234 and 7 lines. raw must hold at least 11
  // characters, or substr throws.
  HelpIndexRecord r;
  r.TopicNumber = ParseHelpField(raw.substr(0, 5));
  r.TextOffset = ParseHelpField(raw.substr(5, 6));
  r.LineCount = static_cast<int>(ParseHelpField(raw.substr(11, 2)));
  return r;
}

std::string EncodeHelpIndexRecord(const HelpIndexRecord& record) {
  // Room for the 13 characters and the closing null.
  char out[16];
  std::snprintf(out, sizeof out, "%5ld%6ld%2d", record.TopicNumber, record.TextOffset, record.LineCount);
  return std::string(out, 13);
}

std::string EncodeHelpIndexEnd(long indexEnd) {
  char out[8];
  std::snprintf(out, sizeof out, "%5ld", indexEnd);
  return std::string(out, 5);
}

namespace {

// Reads count bytes at offset: the count read, or -1 on failure.
long ReadAt(FileSystem& files, int handle, long offset, char* buffer, long count) {
  if (files.Seek(handle, offset) != offset) return -1;
  long done = 0;
  while (done < count) {
    // A read may bring fewer bytes than asked for, so it is repeated until count is reached; 0
    // means the file has ended, and the caller gets a short count.
    const long n = files.Read(handle, buffer + done, count - done);
    if (n < 0) return -1;
    if (n == 0) break;
    done += n;
  }
  return done;
}

}  // namespace

HelpIndexEndResult ReadHelpIndexEnd(FileSystem& files, int handle, long& indexEnd) {
  char raw[kHelpIndexStart];
  const long n = ReadAt(files, handle, 0, raw, kHelpIndexStart);
  if (n < 0) return HelpIndexEndResult::Failed;
  if (n == 0) return HelpIndexEndResult::Empty;
  // A file shorter than five bytes still counts as Read, its number taken from the bytes there
  // are. indexEnd is left untouched on the other results.
  indexEnd = ParseHelpField(std::string_view(raw, static_cast<size_t>(n)));
  return HelpIndexEndResult::Read;
}

bool ReadHelpIndexRecord(FileSystem& files, int handle, long indexEnd, long k, HelpIndexRecord& record) {
  if (k < 0) return false;
  const long at = kHelpIndexStart + k * kHelpIndexRecordSize;
  // With indexEnd 31, records 0 and 1 lie at 5 and 18; record 2 would end at 44 and is refused.
  if (at + kHelpIndexRecordSize > indexEnd) return false;
  char raw[kHelpIndexRecordSize];
  if (ReadAt(files, handle, at, raw, kHelpIndexRecordSize) != kHelpIndexRecordSize) return false;
  record = DecodeHelpIndexRecord(std::string_view(raw, kHelpIndexRecordSize));
  return true;
}

bool FindHelpTopic(FileSystem& files, int handle, long indexEnd, long topic, HelpTopicPlace& place) {
  // Bounded by IndexEnd, which has five digits.
  HelpIndexRecord record;
  for (long k = 0; ReadHelpIndexRecord(files, handle, indexEnd, k, record); ++k) {
    // The first record with the number wins; later duplicates are not looked at.
    if (record.TopicNumber != topic) continue;
    HelpIndexRecord closing;
    // The last record has no follower and so is never found as a topic itself.
    if (!ReadHelpIndexRecord(files, handle, indexEnd, k + 1, closing)) return false;
    const long size = files.Size(handle);
    if (size < 0 || record.TextOffset > size) return false;
    place.TextOffset = record.TextOffset;
    // Keeps the end between the start and the file's size: for text at 500 in a file of 800 bytes,
    // a closing offset of 400 gives 500, an empty topic, and 900 gives 800.
    place.EndOffset = closing.TextOffset < record.TextOffset ? record.TextOffset
                      : closing.TextOffset > size             ? size
                                                               : closing.TextOffset;
    place.LineCountLimit = record.LineCount;
    return files.Seek(handle, place.TextOffset) == place.TextOffset;
  }
  return false;
}
