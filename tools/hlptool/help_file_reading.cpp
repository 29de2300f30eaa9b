// Reading a binary help file back with the viewer's own index reader.
#include <cstdio>
#include <set>

#include "help/help_file.h"
#include "help_source.h"
#include "platform/memory_file_system.h"

namespace {

// The viewer's reader works on a file system and a handle, so the bytes are kept as a file in
// memory; the handle has meaning only together with files.
struct OpenHelpFile {
  MemoryFileSystem files;
  int handle = -1;
  long indexEnd = 0;
};

// indexEnd has to be read first, since each record read needs it. On failure one error is reported
// and the callers return an empty result.
bool Open(const std::vector<uint8_t>& bytes, OpenHelpFile& f, HelpDiagnostics& diag) {
  f.files.Put("HELP", bytes);
  f.handle = f.files.Open("HELP", OpenMode::Read);
  if (ReadHelpIndexEnd(f.files, f.handle, f.indexEnd) != HelpIndexEndResult::Read) {
    diag.Error(0, "the file is empty");
    return false;
  }
  // A help file's index holds at least one topic and its closing record.
  HelpIndexRecord first, closing;
  if (!ReadHelpIndexRecord(f.files, f.handle, f.indexEnd, 0, first) ||
      !ReadHelpIndexRecord(f.files, f.handle, f.indexEnd, 1, closing)) {
    diag.Error(0, "not a help file: its index holds no topic");
    return false;
  }
  return true;
}

}  // namespace

HelpSource ReadHelpFile(const std::vector<uint8_t>& bytes, HelpDiagnostics& diag) {
  HelpSource source;
  OpenHelpFile f;
  if (!Open(bytes, f, diag)) return source;
  std::set<long> seen;
  // closing only proves that a record follows; n + 1 records give n topics.
  HelpIndexRecord record, closing;
  // Every record but the last starts a topic; the last only closes the text before it.
  for (long k = 0; ReadHelpIndexRecord(f.files, f.handle, f.indexEnd, k, record) &&
                   ReadHelpIndexRecord(f.files, f.handle, f.indexEnd, k + 1, closing);
       ++k) {
    HelpTopicPlace place;
    // FindHelpTopic looks up by number, so a second record with the same number would yield the
    // first one's text again.
    if (!seen.insert(record.TopicNumber).second) {
      diag.Error(0, "topic " + std::to_string(record.TopicNumber) + " is in the index twice; the viewer finds only the first");
      continue;
    }
    // An unreadable topic is reported and skipped; the others are still returned.
    if (!FindHelpTopic(f.files, f.handle, f.indexEnd, record.TopicNumber, place)) {
      diag.Error(0, "topic " + std::to_string(record.TopicNumber) + " cannot be found: its text lies outside the file");
      continue;
    }
    HelpTopic topic;
    topic.number = record.TopicNumber;
    std::string line;
    bool open = false;
    for (long at = place.TextOffset; at < place.EndOffset; ++at) {
      const char c = static_cast<char>(bytes[static_cast<size_t>(at)]);
      if (c == '\n') continue;
      if (c == '\r') {
        // The same rule as in ParseHelpSource: after the first line, a line beginning with a dot
        // is a page break and is kept as "." alone, so ".abc" stays text only as line one.
        topic.lines.push_back(!topic.lines.empty() && !line.empty() && line[0] == '.' ? "." : line);
        line.clear();
        open = false;
        continue;
      }
      line += c;
      open = true;
    }
    // Keeps a last line that has no carriage return; after a closed line open is false, so no
    // empty line is added.
    if (open) topic.lines.push_back(line);
    source.topics.push_back(topic);
  }
  return source;
}

// Shows the records as stored, without looking topics up; a topic's end is the next record's
// offset, so the closing record gets no row.
std::string ListHelpIndex(const std::vector<uint8_t>& bytes, HelpDiagnostics& diag) {
  OpenHelpFile f;
  if (!Open(bytes, f, diag)) return {};
  std::string out = "topic  offset     end  lines\n";
  HelpIndexRecord record, next;
  for (long k = 0; ReadHelpIndexRecord(f.files, f.handle, f.indexEnd, k, record) &&
                   ReadHelpIndexRecord(f.files, f.handle, f.indexEnd, k + 1, next);
       ++k) {
    char row[64];
    std::snprintf(row, sizeof row, "%5ld  %6ld  %6ld  %5d\n", record.TopicNumber, record.TextOffset, next.TextOffset,
                  record.LineCount);
    out += row;
  }
  return out;
}
