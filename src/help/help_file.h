// The help file (the build's Name + ".HLP"): a 5-digit IndexEnd, then 13-byte
// index records (5-digit topic number, 6-digit text offset, 2-digit line
// count), the last one only closing the text of the one before it, then the
// topics' text: lines ended by CR LF, where a line starting with "." other
// than a topic's first is a page break. Numbers are decimal ASCII in fixed
// fields; leading blanks are skipped and a field that is not a number reads
// as 0. The viewer and the hlptool read it with the code here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class FileSystem;

constexpr long kHelpIndexStart = 5;
constexpr long kHelpIndexRecordSize = 13;
constexpr int kHelpLineCountMax = 99;
constexpr long kHelpTextOffsetMax = 999999;
constexpr long kHelpIndexEndMax = 99999;
constexpr int kHelpPageLines = 15;
// The work area is 78 columns wide, but a line that fills a row wraps and its
// line end then leaves a blank row under it, pushing the page's last line
// out: a help line holds at most 77 characters.
constexpr int kHelpLineWidth = 77;

struct HelpIndexRecord {
  long TopicNumber = 0;
  long TextOffset = 0;
  int LineCount = 0;
};

// Where one topic's text lies: [TextOffset, EndOffset) of the file, and the
// most lines the viewer shows of it.
struct HelpTopicPlace {
  long TextOffset = 0;
  long EndOffset = 0;
  int LineCountLimit = 0;
};

// The value of a fixed-width field.
long ParseHelpField(std::string_view field);
HelpIndexRecord DecodeHelpIndexRecord(std::string_view raw);
// The fields right-aligned in their widths; values must fit them.
std::string EncodeHelpIndexRecord(const HelpIndexRecord& record);
std::string EncodeHelpIndexEnd(long indexEnd);

enum class HelpIndexEndResult { Read, Empty, Failed };
// Reads IndexEnd from the start of the open file: Empty when the file has no
// bytes at all, Failed when it cannot be read.
HelpIndexEndResult ReadHelpIndexEnd(FileSystem& files, int handle, long& indexEnd);

// Reads index record k (from 0). False when the record does not end at or
// before indexEnd, cannot be read whole, or the file fails.
bool ReadHelpIndexRecord(FileSystem& files, int handle, long indexEnd, long k, HelpIndexRecord& record);

// Searches the index for the topic. When found, the file is positioned at the
// topic's text and place tells where the text ends (the next record's offset,
// kept within the file) and its line limit. Not found when the topic is not
// in the index, its closing record is missing, or its text starts outside the
// file.
bool FindHelpTopic(FileSystem& files, int handle, long indexEnd, long topic, HelpTopicPlace& place);
