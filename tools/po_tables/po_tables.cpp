// Makes the program's text tables from the translators' .po files:
//   po_tables OUT_DIR SOURCE.po [TRANSLATION.po ...]
// writes OUT_DIR/files/text_tables.h and OUT_DIR/text_tables.cpp. The first
// file (English) names every text (its msgctxt) and its field width (a
// translator comment "width N"); every other file must translate each of
// them, no more, with the same width, in PC letters that fit it; a text with
// {name} slots for values is flagged python-brace-format. Anything
// else is an error that names the file and the text, and fails the build.
#include <gettext-po.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "files/pc_letters.h"

namespace {

// One text of one .po file. A width of -1 means that no width comment was found, which Read has
// already counted as an error, so -1 never reaches the generated tables.
struct Entry {
  std::string context;
  std::string text;  // PC codes
  int width = -1;
};

// Read fills entries in the order of the file. main then puts each translation in the source's
// order, because the generated tables find a text by its position alone.
struct Language {
  std::string path;
  std::vector<Entry> entries;
};

// Errors are counted instead of ending the run, so that one build shows as many of them as it can.
// main looks at the count before it writes anything.
int gErrors = 0;

void Fail(const std::string& where, const std::string& what) {
  std::cerr << where << ": " << what << "\n";
  ++gErrors;
}

// Callback through which the gettext library reports what it finds wrong in a .po file. Warnings
// are printed but do not fail the build. The library expects this call not to return after a fatal
// error, hence the exit.
void XError(int severity, po_message_t, const char* filename, size_t lineno, size_t, int, const char* text) {
  std::cerr << (filename ? filename : "?") << ":" << lineno << ": " << text << "\n";
  if (severity != PO_SEVERITY_WARNING) ++gErrors;
  if (severity == PO_SEVERITY_FATAL_ERROR) std::exit(1);
}

// The variant for problems that involve two messages, such as a duplicate definition. Only the
// first position is printed, followed by both texts.
void XError2(int severity, po_message_t, const char* filename1, size_t lineno1, size_t, int, const char* text1,
             po_message_t, const char*, size_t, size_t, int, const char* text2) {
  std::cerr << (filename1 ? filename1 : "?") << ":" << lineno1 << ": " << text1 << " " << text2 << "\n";
  if (severity != PO_SEVERITY_WARNING) ++gErrors;
  if (severity == PO_SEVERITY_FATAL_ERROR) std::exit(1);
}

// The N of a "width N" line among the translator comments, or -1.
int WidthOf(const char* comments) {
  // Anchored to the start of a line, so "max width 12" is not taken for a width. Group 2 is the
  // number, and the first matching line wins.
  static const std::regex kWidth(R"((^|\n)\s*width\s+([0-9]+))");
  std::cmatch m;
  if (comments == nullptr || !std::regex_search(comments, m, kWidth)) return -1;
  return std::stoi(m[2].str());
}

// Collects the usable messages of one file. A message that fails a check is reported and mostly
// left out, while reading goes on. One left out of a translation is therefore reported a second
// time by main, as missing.
Language Read(const std::string& path, bool source) {
  static const po_xerror_handler kHandler = {XError, XError2};
  Language lang{path, {}};
  po_file_t file = po_file_read(path.c_str(), &kHandler);
  if (file == nullptr) {
    Fail(path, "cannot be read");
    return lang;
  }
  po_message_iterator_t it = po_message_iterator(file, nullptr);
  for (po_message_t m; (m = po_next_message(it)) != nullptr;) {
    const char* context = po_message_msgctxt(m);
    // The header entry is the one with an empty msgid and no msgctxt. An empty msgid that does
    // have a msgctxt is an ordinary entry and goes on to the checks below.
    if (po_message_is_obsolete(m) || (context == nullptr && *po_message_msgid(m) == '\0')) continue;
    const std::string where = path + ": " + (context ? context : po_message_msgid(m));
    if (context == nullptr) {
      Fail(where, "has no msgctxt naming the text");
      continue;
    }
    const std::string msgstr = po_message_msgstr(m);
    if (!source && (msgstr.empty() || po_message_is_fuzzy(m))) {
      Fail(where, "is not translated (empty or fuzzy)");
      continue;
    }
    // The source may leave msgstr empty: its text is the msgid.
    const std::string utf8 = msgstr.empty() ? po_message_msgid(m) : msgstr;
    Entry e{context, "", WidthOf(po_message_comments(m))};
    try {
      // ToPc writes into a buffer that must already have its final size, so the length is taken
      // first, in PC characters and not UTF-8 bytes.
      e.text.resize(pc_letters::PcLength(utf8));
      pc_letters::ToPc(utf8, e.text.data());
    } catch (const std::invalid_argument&) {
      Fail(where, "has a letter the PC character set cannot show");
      continue;
    }
    // The entry is kept despite the error, so that main does not also call it missing.
    if (e.width < 0) Fail(where, "has no \"width N\" translator comment");
    // A text with {name} slots says so, so that msgfmt --check holds each
    // translation to the same names.
    if (std::string(po_message_msgid(m)).find('{') != std::string::npos &&
        !po_message_is_format(m, "python-brace-format")) {
      Fail(where, "has {name} slots but no \"#, python-brace-format\" flag");
    }
    lang.entries.push_back(e);
  }
  po_message_iterator_free(it);
  po_file_free(file);
  return lang;
}

// "status.1.2" -> "status_1_2": the enumerator of a text.
std::string Enumerator(const std::string& context) {
  std::string name = context;
  for (char& c : name) {
    // Contexts that differ only in these characters, such as a.b and a-b, give the same
    // enumerator, which the compiler then refuses in the generated enum.
    if (c == '.' || c == '-') c = '_';
  }
  return name;
}

// Octal escapes never run into the next character, as \x would.
std::string Literal(const std::string& pc) {
  std::string out = "\"";
  // The unsigned type matters: a PC code from 0x80 up would be negative as a signed char and print
  // as a long octal number. Code 0x84 becomes \204. The question mark is escaped too, so that no
  // two of them can start a trigraph.
  for (unsigned char c : pc) {
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '?') {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    }
  }
  return out + "\"";
}

// A numbered group is every context "G.N.L" with numbers N (the message) and
// L (its line, from 1): the program looks such texts up by number.
struct Group {
  // The two maxima become the dimensions of the generated table. ids may have holes, which
  // WriteHeader fills with none.
  int maxNumber = 0, maxLine = 0;
  std::map<std::pair<int, int>, std::string> ids;
};

// Drops each underscore and capitalises the letter after it, and the first one: "key_names" gives
// "KeyNames".
std::string CamelCase(const std::string& word) {
  std::string out;
  bool up = true;
  for (char c : word) {
    if (c == '_') {
      up = true;
    } else {
      out += up ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
      up = false;
    }
  }
  return out;
}

// Writes the enum, the widths and the numbered lookup tables from the source language alone. The
// text at position i gets the enum value i + 1, since none takes 0; the widths and kTexts must
// keep that same shift.
void WriteHeader(const std::string& path, const Language& source, size_t languages) {
  std::ofstream h(path);
  h << "// Made at build time from po/*.po by po_tables; edit those files, not this one.\n"
       "#pragma once\n\n#include <cstddef>\n#include <cstdint>\n#include <string_view>\n\n"
       "// One per text of po/en.po, by its msgctxt; none is the empty text.\n"
       "enum class TextId : uint16_t {\n  none,\n";
  static const std::regex kNumbered(R"(([a-z_]+)\.([0-9]+)\.([0-9]+))");
  std::map<std::string, Group> groups;
  for (const Entry& e : source.entries) {
    h << "  " << Enumerator(e.context) << ",\n";
    std::smatch m;
    if (std::regex_match(e.context, m, kNumbered)) {
      Group& g = groups[m[1].str()];
      const int n = std::stoi(m[2].str()), line = std::stoi(m[3].str());
      g.maxNumber = std::max(g.maxNumber, n);
      g.maxLine = std::max(g.maxLine, line);
      g.ids[{n, line}] = Enumerator(e.context);
    }
  }
  h << "};\n\ninline constexpr size_t kTextCount = " << source.entries.size() + 1 << ";\n"
    << "inline constexpr size_t kTextLanguageCount = " << languages << ";\n\n"
    << "// The field width of each text, in PC characters.\n"
    << "inline constexpr uint8_t kTextWidths[kTextCount] = {\n  0,";
  for (size_t i = 0; i < source.entries.size(); ++i) {
    h << (i % 16 == 0 ? "\n  " : " ") << source.entries[i].width << ",";
  }
  h << "\n};\n\nconstexpr size_t TextWidth(TextId id) { return kTextWidths[static_cast<size_t>(id)]; }\n\n"
    << "// Every text in PC codes, by language (the order of the .po files given) and id.\n"
    << "extern const std::string_view kTexts[kTextLanguageCount][kTextCount];\n";
  for (const auto& [name, g] : groups) {
    h << "\n// The texts of the numbered " << name << " messages: [number][line - 1].\n"
      << "inline constexpr TextId k" << CamelCase(name) << "Lines[" << g.maxNumber + 1 << "][" << g.maxLine
      << "] = {\n";
    // Numbers index the rows directly, so row 0 exists even if unused, while lines start at 1 and
    // are shifted by one. If status.1.2 were the only text of its group, the table would be
    // [2][2], with none everywhere but in [1][1].
    for (int n = 0; n <= g.maxNumber; ++n) {
      h << "  {";
      for (int line = 1; line <= g.maxLine; ++line) {
        const auto found = g.ids.find({n, line});
        h << (line > 1 ? ", " : "") << "TextId::" << (found == g.ids.end() ? "none" : found->second);
      }
      h << "},\n";
    }
    h << "};\n";
  }
}

// Writes one array per language and a table that joins them. The generated AllFit repeats the
// length check at compile time and also proves that each array has exactly kTextCount texts.
void WriteSource(const std::string& path, const std::vector<Language>& langs) {
  std::ofstream c(path);
  c << "// Made at build time from po/*.po by po_tables; edit those files, not this one.\n"
       "#include \"files/text_tables.h\"\n\nnamespace {\n\n"
       "template <size_t N>\nconstexpr bool AllFit(const std::string_view (&texts)[N]) {\n"
       "  for (size_t i = 0; i < N; ++i) {\n    if (texts[i].size() > kTextWidths[i]) return false;\n  }\n"
       "  return N == kTextCount;\n}\n\n";
  for (size_t l = 0; l < langs.size(); ++l) {
    c << "// " << langs[l].path << "\nconstexpr std::string_view kLanguage" << l << "[] = {\n  \"\",\n";
    for (const Entry& e : langs[l].entries) c << "  " << Literal(e.text) << ",\n";
    c << "};\nstatic_assert(AllFit(kLanguage" << l << "));\n\n";
  }
  c << "}  // namespace\n\nconst std::string_view kTexts[kTextLanguageCount][kTextCount] = {\n";
  for (size_t l = 0; l < langs.size(); ++l) {
    c << "  {";
    // Runs to size() inclusive, because index 0 is the empty text put before the entries. Using
    // the source's count for every language relies on main having given them all the same number
    // of entries.
    for (size_t i = 0; i <= langs[0].entries.size(); ++i) c << (i ? ", " : "") << "kLanguage" << l << "[" << i << "]";
    c << "},\n";
  }
  c << "};\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: po_tables OUT_DIR SOURCE.po [TRANSLATION.po ...]\n";
    return 2;
  }
  const std::string out = argv[1];
  std::vector<Language> langs;
  for (int i = 2; i < argc; ++i) langs.push_back(Read(argv[i], i == 2));
  const Language& source = langs[0];
  // Points into source.entries, so neither langs nor the source's entries may change from here on.
  // The loop below replaces only the entries of languages 1 and up.
  std::map<std::string, const Entry*> byContext;
  for (const Entry& e : source.entries) {
    if (!byContext.emplace(e.context, &e).second) Fail(source.path + ": " + e.context, "is named twice");
    if (e.width >= 0 && e.text.size() > static_cast<size_t>(e.width)) {
      Fail(source.path + ": " + e.context, "is longer than its width " + std::to_string(e.width));
    }
  }
  // Each translation is put in the source's order; what it lacks or adds is an error.
  for (size_t l = 1; l < langs.size(); ++l) {
    std::map<std::string, Entry> found;
    for (const Entry& e : langs[l].entries) {
      const std::string where = langs[l].path + ": " + e.context;
      const auto s = byContext.find(e.context);
      // The tests are chained so that an entry gets one error at most. If both widths are -1, the
      // cast in the last test gives the largest size_t and no length error is added.
      if (s == byContext.end()) {
        Fail(where, "is not a text of " + source.path);
      } else if (e.width != s->second->width) {
        Fail(where, "has width " + std::to_string(e.width) + ", not " + std::to_string(s->second->width));
      } else if (e.text.size() > static_cast<size_t>(e.width)) {
        Fail(where, "is " + std::to_string(e.text.size()) + " characters, longer than its width " +
                        std::to_string(e.width));
      }
      found[e.context] = e;
    }
    std::vector<Entry> ordered;
    for (const Entry& e : source.entries) {
      const auto f = found.find(e.context);
      if (f == found.end()) {
        Fail(langs[l].path + ": " + e.context, "is missing");
        // The source's entry only fills the place, so that the positions stay aligned. It cannot
        // reach the output, as the error just counted stops the writing.
        ordered.push_back(e);
      } else {
        ordered.push_back(f->second);
      }
    }
    langs[l].entries = ordered;
  }
  // Nothing is written until every file has been read and compared, so a failed run leaves earlier
  // tables as they were.
  if (gErrors > 0) {
    std::cerr << "po_tables: " << gErrors << " error(s); no tables written\n";
    return 1;
  }
  WriteHeader(out + "/files/text_tables.h", source, langs.size());
  WriteSource(out + "/text_tables.cpp", langs);
  return 0;
}
