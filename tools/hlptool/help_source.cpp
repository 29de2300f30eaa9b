/*
 * Turns help source text into topics, checks them against the limits of the binary format, and
 * encodes them as an index followed by the texts. ParseHelpSource collects topics and keeps going
 * after an error, so one run reports as many as it can. BuildHelpFile reports nothing, so
 * CheckHelpSource has to run before it for the limits to be noticed. Both take their line count
 * from PageTopic, which keeps the check and the written index in agreement. ListHelpSource goes
 * the other way, from topics to source text.
 */
#include "help_source.h"

#include <set>
#include <string_view>

#include "files/pc_letters.h"
#include "help/help_file.h"

void HelpDiagnostics::Error(int line, const std::string& message) {
  errors.push_back(source + ":" + std::to_string(line) + ": " + message);
}

// Uses the source name stored in the topic, because topics from several texts can stand in one
// HelpSource.
void HelpDiagnostics::Error(const HelpTopic& topic, const std::string& message) {
  errors.push_back(topic.source + ":" + std::to_string(topic.line) + ": " + message);
}

namespace {

// A topic's first line is text even when it begins with a dot, hence i > 0.
bool IsPageBreak(const HelpTopic& t, size_t i) { return i > 0 && !t.lines[i].empty() && t.lines[i][0] == '.'; }

void DropTrailingEmptyLines(HelpTopic& t) {
  while (!t.lines.empty() && t.lines.back().empty()) t.lines.pop_back();
}

}  // namespace

HelpPaging PageTopic(const HelpTopic& topic) {
  HelpPaging p;
  int onPage = 0;
  for (size_t i = 0; i < topic.lines.size(); ++i) {
    if (IsPageBreak(topic, i)) continue;
    ++p.shownLines;
    ++onPage;
    // A break right after a full page closes that page once; it does not add an empty one.
    const bool breakFollows = i + 1 < topic.lines.size() && IsPageBreak(topic, i + 1);
    if (onPage == kHelpPageLines || breakFollows) {
      ++p.pages;
      onPage = 0;
    }
  }
  if (onPage > 0) ++p.pages;
  // The viewer counts (LineCount - 1) / 15 pages, rounded up, and stops
  // before line LineCount + 1: one more than the lines shown, raised where
  // page breaks make more pages than full pages would.
  int counted = p.shownLines;
  // With 15 lines to a page, 3 lines, a break and 2 more lines show 5 lines on 2 pages: 5 is
  // raised to 16 and stored as 17, and (17 - 1) / 15 rounded up gives the 2 pages.
  if (p.pages > 1 && counted < kHelpPageLines * (p.pages - 1) + 1) counted = kHelpPageLines * (p.pages - 1) + 1;
  p.indexLineCount = counted + 1;
  return p;
}

HelpSource ParseHelpSource(const std::string& text, HelpDiagnostics& diag) {
  HelpSource source;
  ParseHelpSource(text, diag, source);
  return source;
}

// Appends to source, so it can be called for one text after another. topic points into
// source.topics and is set anew after each push_back, which may move the elements.
void ParseHelpSource(const std::string& text, HelpDiagnostics& diag, HelpSource& source) {
  HelpTopic* topic = nullptr;
  size_t start = 0;
  for (int line = 1; start <= text.size(); ++line) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view s = std::string_view(text).substr(start, end - start);
    start = end + 1;
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\t')) s.remove_suffix(1);
    if (s.substr(0, 2) == "@#") continue;
    if (s.substr(0, 6) == "@topic") {
      if (topic != nullptr) DropTrailingEmptyLines(*topic);
      const std::string_view rest = s.substr(6);
      size_t i = 0;
      while (i < rest.size() && rest[i] == ' ') ++i;
      size_t digits = i;
      while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
      const bool separated = digits == rest.size() || rest[digits] == ' ';
      // The digit count is tested before stol, so a long number cannot overflow it; 70000 passes
      // that test and is refused by the last one.
      if (digits == i || digits - i > 5 || !separated || std::stol(std::string(rest.substr(i, digits - i))) > 65535) {
        diag.Error(line, "expected \"@topic NUMBER\" with a number from 0 to 65535");
        // Keeps the lines after a bad heading from being added to the topic before it.
        topic = nullptr;
        continue;
      }
      source.topics.push_back({diag.source, line, std::stol(std::string(rest.substr(i, digits - i))), {}});
      topic = &source.topics.back();
      continue;
    }
    if (topic == nullptr) {
      if (!s.empty()) diag.Error(line, "text before the first @topic");
      continue;
    }
    std::string pc, why;
    if (!pc_letters::SourceToPc(s, pc, why)) {
      diag.Error(line, why);
      continue;
    }
    // The text was split at line feeds before conversion, so this looks at what conversion
    // produced; such a character would break the line in two in the built file.
    if (pc.find_first_of("\r\n") != std::string::npos) {
      diag.Error(line, "a line cannot hold a carriage return or line feed");
      continue;
    }
    // Measured after conversion, so the limit applies to the characters the help file will hold
    // and not to the source's bytes.
    if (pc.size() > static_cast<size_t>(kHelpLineWidth)) {
      diag.Error(line, "line of " + std::to_string(pc.size()) + " characters; a help line holds " +
                           std::to_string(kHelpLineWidth));
      continue;
    }
    if (!topic->lines.empty() && !pc.empty() && pc[0] == '.') pc = ".";
    topic->lines.push_back(pc);
  }
  if (topic != nullptr) DropTrailingEmptyLines(*topic);
}

void CheckHelpSource(const HelpSource& source, HelpDiagnostics& diag) {
  std::set<long> seen;
  long textBytes = 0;
  for (const HelpTopic& t : source.topics) {
    if (!seen.insert(t.number).second) diag.Error(t, "topic " + std::to_string(t.number) + " given twice");
    const HelpPaging p = PageTopic(t);
    if (p.shownLines == 0) diag.Error(t, "topic " + std::to_string(t.number) + " has no text");
    if (p.indexLineCount > kHelpLineCountMax) {
      diag.Error(t, "topic " + std::to_string(t.number) + " is too long for the index to count (" +
                             std::to_string(p.shownLines) + " lines on " + std::to_string(p.pages) + " pages)");
    }
    // Starts at 1 because the first line is never a break, and stops at the first pair, giving one
    // error per topic.
    for (size_t i = 1; i + 1 < t.lines.size(); ++i) {
      if (IsPageBreak(t, i) && IsPageBreak(t, i + 1)) {
        diag.Error(t, "topic " + std::to_string(t.number) + " has two page breaks in a row; the viewer would show the second as text");
        break;
      }
    }
    // The 2 is for the carriage return and line feed that BuildHelpFile adds to each line.
    for (const std::string& l : t.lines) textBytes += static_cast<long>(l.size()) + 2;
  }
  const long indexEnd = kHelpIndexStart + kHelpIndexRecordSize * static_cast<long>(source.topics.size() + 1);
  if (indexEnd > kHelpIndexEndMax) diag.Error(0, "too many topics for the index");
  if (indexEnd + textBytes > kHelpTextOffsetMax) diag.Error(0, "the help text is larger than its offsets reach");
}

std::vector<uint8_t> BuildHelpFile(const HelpSource& source) {
  // The index size, one record per topic plus the closing one, has to be known first, because text
  // offsets count from the start of the file. Each record takes its offset before its own lines
  // are appended.
  const long indexEnd = kHelpIndexStart + kHelpIndexRecordSize * static_cast<long>(source.topics.size() + 1);
  std::string index = EncodeHelpIndexEnd(indexEnd);
  std::string text;
  for (const HelpTopic& t : source.topics) {
    index += EncodeHelpIndexRecord({t.number, indexEnd + static_cast<long>(text.size()), PageTopic(t).indexLineCount});
    for (const std::string& l : t.lines) text += l + "\r\n";
  }
  // The closing record marks the end of the last text; its number is one no
  // caller can ask for.
  index += EncodeHelpIndexRecord({99999, indexEnd + static_cast<long>(text.size()), 0});
  const std::string file = index + text;
  return std::vector<uint8_t>(file.begin(), file.end());
}

std::string ListHelpSource(const HelpSource& source) {
  std::string out;
  for (const HelpTopic& t : source.topics) {
    out += "@topic " + std::to_string(t.number) + "\n";
    for (const std::string& l : t.lines) out += pc_letters::PcToSource(l) + "\n";
    // The blank line only separates topics; ParseHelpSource drops it again as a trailing empty
    // line.
    out += "\n";
  }
  return out;
}
