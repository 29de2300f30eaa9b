// A help file in the terms its writer keeps it in: topics of text lines, read
// from the readable source, checked, built into the binary file with its
// index, and read back from one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct HelpTopic {
  std::string source;  // the source file and line where the topic starts, for messages
  int line = 0;
  long number = 0;
  // PC codes; "." (any line but the first) is a page break.
  std::vector<std::string> lines;
};

struct HelpSource {
  std::vector<HelpTopic> topics;
};

struct HelpDiagnostics {
  std::string source;
  std::vector<std::string> errors;
  void Error(int line, const std::string& message);
  void Error(const HelpTopic& topic, const std::string& message);
};

// How the viewer pages a topic: the lines it shows, the pages they fill (a
// page ends after fifteen lines or at a page break), and the line count the
// index records so that its page indicator comes out right.
struct HelpPaging {
  int shownLines = 0;
  int pages = 0;
  int indexLineCount = 0;
};
HelpPaging PageTopic(const HelpTopic& topic);

// Reads the source:
//   @topic 1000 any words   starts topic 1000 (the words are a note for the writer)
//   @# ...                  a comment
//   .                       a page break
//   any other line          a line of help text, at most 77 characters
// Trailing blanks and trailing empty lines of a topic are dropped.
// Topics of several sources are appended to `into`.
HelpSource ParseHelpSource(const std::string& text, HelpDiagnostics& diag);
void ParseHelpSource(const std::string& text, HelpDiagnostics& diag, HelpSource& into);
// Duplicate topics, empty topics, page breaks in a row, topics longer than
// the index can count, and a file larger than its offsets reach.
void CheckHelpSource(const HelpSource& source, HelpDiagnostics& diag);
std::vector<uint8_t> BuildHelpFile(const HelpSource& source);
// Reads a binary help file back as the viewer finds its topics.
HelpSource ReadHelpFile(const std::vector<uint8_t>& bytes, HelpDiagnostics& diag);
// The index of a binary file, one line per topic: number, text offset, end,
// recorded line count.
std::string ListHelpIndex(const std::vector<uint8_t>& bytes, HelpDiagnostics& diag);
// The source text of topics; parsing it gives them back.
std::string ListHelpSource(const HelpSource& source);
