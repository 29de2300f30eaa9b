/*
 * Turns recorded radio visits into text in the configured language, JSON or CSV. HistoryWriter
 * hands its output function an opening, then one piece for each visit given to Add, and Finish
 * closes it; FormatJobSheet returns a single visit as one string. Text goes through VisitHeading
 * and ChangesText, JSON through VisitJson and CSV through CsvLines, all from the same VisitRecord.
 * JSON and CSV keep fixed English names and outcomes, so that programs can read them whatever
 * language is set. A caller's decoder, if given, turns a write's bytes into named fields.
 */
#include "record/record_report.h"

#include <cctype>
#include <cstdio>
#include <optional>
#include <tuple>
#include <utility>

#include "base/hex_text.h"
#include "base/software_version.h"
#include "files/pc_letters.h"

namespace {

// Anything not printable in 7-bit ASCII, as "?" (host names, file names:
// texts from elsewhere that a terminal must not take as commands).
std::string Printable(const std::string& s) {
  std::string out;
  // Where char is signed, a byte above 0x7F is negative and fails the first test; where it is
  // unsigned, it fails the second.
  for (char c : s) out.push_back(c >= 0x20 && c < 0x7F ? c : '?');
  return out;
}

// Cuts the 11 characters in front of the time of day, so a stamp of 19 characters leaves its last
// 8. A text of 11 or fewer, an empty one included, comes back whole.
std::string Time(const std::string& at) { return at.size() > 11 ? at.substr(11) : at; }

std::string Software(const VisitRow& v) {
  // A negative version means it is not known. The cast keeps the low eight bits, so a known one is
  // expected to lie in 0 to 255.
  return v.softwareVersion < 0 ? std::string("?") : SoftwareVersionText(static_cast<uint8_t>(v.softwareVersion));
}

// Without a decoder there are no fields; the callers then still have the block's bytes to show.
std::vector<ChangedField> Fields(const BlockFieldDecoder& decoder, const WriteRow& w) {
  return decoder ? decoder(w.address, w.before, w.written) : std::vector<ChangedField>{};
}

// ---- text, in the configured language and PC codes

std::string Text(TextId id) { return std::string(Say(id)); }

// The label padded to the longer of the two labels of its column, so that
// the values after them line up in any language (a PC code is one column).
std::string InColumn(TextId label, TextId other) {
  std::string text = Text(label);
  // Called once with each label first, both calls reach the same width: labels of 4 and 7
  // characters both come out 7 wide. The width is at least the label's own, so nothing is cut.
  text.resize(std::max(Say(label).size(), Say(other).size()), ' ');
  return text;
}

// The record's English in words: as recorded (made printable) where words
// has none for it, else those words, in which only printable ASCII and the
// PC letters are kept.
std::string Worded(const RecordWords& words, const std::string& english) {
  const std::string worded = words ? words(english) : english;
  // An unchanged text means there were no words for it, so it is still the record's own and gets
  // the stricter filter.
  if (worded == english) return Printable(english);
  std::string out;
  for (const char c : worded) {
    const auto b = static_cast<uint8_t>(c);
    out += (b >= 0x20 && b < 0x7F) || pc_letters::IsLetter(b) ? c : '?';
  }
  return out;
}

// A field without a label of its own shows the name the decoder gave it. JSON and CSV use that
// name in either case.
std::string FieldName(const ChangedField& f) { return f.label == TextId::none ? Printable(f.name) : Text(f.label); }

std::string HexLines(const std::string& label, const RecordBytes& bytes) {
  std::string out;
  // Sixteen bytes to a line, with the label on the first and blanks of its width on the rest: 20
  // bytes give a line of 16 and one of 4. The i == 0 lets an empty block through once, so its
  // label still appears.
  for (size_t i = 0; i < bytes.size() || i == 0; i += 16) {
    out += (i == 0 ? label : std::string(label.size(), ' '));
    for (size_t k = i; k < std::min(bytes.size(), i + 16); ++k) out += " " + Hex2(bytes[k]);
    out += "\n";
    if (bytes.empty()) break;
  }
  return out;
}

// Gives three lines: the visit, the radio, and the program that made the record. An ended visit
// shows only the time of day for its end, beside the full start. Negative numbers, meaning not
// known, show as "?".
std::string VisitHeading(const VisitRow& v) {
  std::string out = SayWith(TextId::sheet_visit, {{"id", std::to_string(v.id)},
                                                  {"started", v.started},
                                                  {"ended", v.ended.empty() ? Text(TextId::sheet_not_ended) : Time(v.ended)},
                                                  {"serial", EscapedSerial(v.serial)}}) +
                    "\n";
  out += SayWith(TextId::sheet_radio, {{"model", Printable(v.modelNumber)},
                                       {"description", Printable(v.modelDescription)},
                                       {"code", HexBytes(v.modelCode)},
                                       {"software", Software(v)},
                                       {"variant", v.variant < 0 ? "?" : Hex2(unsigned(v.variant))}}) +
         "\n";
  out += SayWith(TextId::sheet_program, {{"program", Printable(v.program)},
                                         {"version", Printable(v.programVersion)},
                                         {"host", Printable(v.host)},
                                         {"login", Printable(v.login)}}) +
         "\n";
  return out;
}

// A block read or written: the two kinds end in one column.
std::string BlockLine(const std::string& at, TextId kind, uint16_t address, size_t count, const std::string& outcome) {
  // The kind not printed is looked up only for its width, so that reads and writes line up.
  const TextId other = kind == TextId::sheet_write ? TextId::sheet_read : TextId::sheet_write;
  return "  " +
         SayWith(TextId::sheet_block_line, {{"time", Time(at)},
                                            {"kind", InColumn(kind, other)},
                                            {"address", Hex4(address)},
                                            {"count", std::to_string(count)},
                                            {"outcome", outcome}}) +
         "\n";
}

std::string WriteRowText(const WriteRow& w, const BlockFieldDecoder& decoder) {
  std::string out = BlockLine(w.at, TextId::sheet_write, w.address, w.written.size(), WriteOutcome(w));
  // The unit carries its own leading space, so that a field without one leaves no gap at the end
  // of the value.
  for (const ChangedField& f : Fields(decoder, w)) {
    out += "      " +
           SayWith(TextId::sheet_field_change, {{"name", FieldName(f)},
                                                {"before", Printable(f.before)},
                                                {"after", Printable(f.after)},
                                                {"unit", f.unit.empty() ? "" : " " + Printable(f.unit)}}) +
           "\n";
  }
  if (!w.archive.empty()) out += "      " + SayWith(TextId::sheet_write_archive, {{"file", Printable(w.archive)}}) + "\n";
  // The bytes are printed even when fields were decoded above, so a change that the decoder does
  // not name can still be seen.
  out += HexLines("      " + InColumn(TextId::print_before, TextId::print_after), w.before);
  out += HexLines("      " + InColumn(TextId::print_after, TextId::print_before), w.written);
  return out;
}

std::string Fixed(double v, int decimals) {
  char t[32];
  // Rounds to the given number of decimals: 12.3456 with 2 gives "12.35".
  std::snprintf(t, sizeof t, "%.*f", decimals, v);
  return t;
}
// A reading that was not taken shows as "-", which keeps it apart from a measured 0.00.
std::string Measured(const std::optional<double>& v) { return v ? Fixed(*v, 2) : std::string("-"); }

std::string Verdict(bool passed) { return Text(passed ? TextId::sheet_pass : TextId::sheet_fail); }

// Also serves ChangesText as the test set's identity: two rows count as the same set when this
// text is equal, so a new due date makes it another.
std::string TestSet(const AlignmentRow& a) {
  return SayWith(TextId::sheet_test_set,
                 {{"instrument", Printable(a.instrument)},
                  {"due", a.calibrationDue.empty() ? Text(TextId::sheet_not_set) : Printable(a.calibrationDue)}});
}

// The alignment report a customer reads: what was aimed at, what was found
// and left, by which test set, and every measurement on the way.
std::string AlignmentText(const AlignmentRow& a, const RecordWords& words) {
  const std::string unit = Worded(words, a.unit);
  // A bench test's line: what it measured against the plan's limits.
  if (std::string_view(a.name).starts_with(kBenchTestRowPrefix)) {
    // A bench test is this one line, without found and left values or steps. The limits come from
    // target and tolerance: 5 with 0.5 prints 4.50 and 5.50.
    return "  " +
           SayWith(TextId::sheet_bench_line, {{"time", Time(a.at)},
                                              {"name", Worded(words, a.name)},
                                              {"verdict", Verdict(a.passed)},
                                              {"measured", Measured(a.asLeftMeasured)},
                                              {"unit", unit},
                                              {"lower", Fixed(a.target - a.tolerance, 2)},
                                              {"upper", Fixed(a.target + a.tolerance, 2)}}) +
           "\n";
  }
  std::string out = "  " +
                    SayWith(TextId::sheet_alignment, {{"time", Time(a.at)},
                                                      {"name", Worded(words, a.name)},
                                                      {"verdict", Verdict(a.passed)},
                                                      {"outcome", Worded(words, a.outcome)}}) +
                    "\n";
  // A stored reading has no tolerance: what it was taken at is in its outcome.
  if (a.tolerance > 0) {
    out += "      " +
           SayWith(TextId::sheet_target,
                   {{"target", Fixed(a.target, 2)}, {"tolerance", Fixed(a.tolerance, 2)}, {"unit", unit}}) +
           "\n";
  }
  // One body prints both lines, found before left. Each tuple also carries the other line's label,
  // which InColumn needs for the common width.
  for (const auto& [label, other, value, measured] :
       {std::tuple{TextId::sheet_as_found, TextId::sheet_as_left, a.asFoundValue, a.asFoundMeasured},
        std::tuple{TextId::sheet_as_left, TextId::sheet_as_found, a.asLeftValue, a.asLeftMeasured}}) {
    out += "      " +
           SayWith(TextId::sheet_found_left, {{"label", InColumn(label, other)},
                                              {"value", std::to_string(value)},
                                              {"measured", Measured(measured)},
                                              {"unit", unit}}) +
           "\n";
  }
  out += "      " + TestSet(a) + "\n";
  // The time is the alignment's stored total, not a sum of the steps below; the count is the
  // number of steps.
  out += "      " +
         SayWith(TextId::sheet_keyed_total, {{"seconds", Fixed(a.keyedS, 1)}, {"count", std::to_string(a.steps.size())}}) +
         "\n";
  for (const AlignmentStepRow& step : a.steps) {
    out += "        " +
           SayWith(TextId::sheet_step, {{"pass", std::to_string(step.pass)},
                                        {"value", std::to_string(step.value)},
                                        {"measured", Fixed(step.measured, 2)},
                                        {"unit", unit},
                                        {"seconds", Fixed(step.keyedS, 1)}}) +
           "\n";
  }
  return out;
}

// Lists the events grouped by kind, not merged by time: reads if wanted, then writes, keyings,
// archives, restores, mismatches and alignments. Within a kind they keep the record's order.
std::string ChangesText(const VisitRecord& r, bool withReads, const BlockFieldDecoder& decoder,
                        const RecordWords& words) {
  std::string out;
  if (withReads) {
    // A read whose checksum was not read says nothing about the radio.
    for (const ReadRow& x : r.reads) {
      if (!x.checksumOk) continue;
      // checksumOk has three states; the absent one was skipped above, so it can be dereferenced
      // here.
      out += BlockLine(x.at, TextId::sheet_read, x.address, x.bytes.size(),
                       Text(*x.checksumOk ? TextId::sheet_checksum_matches : TextId::sheet_checksum_differs));
    }
  }
  for (const WriteRow& w : r.writes) out += WriteRowText(w, decoder);
  for (const KeyingRow& k : r.keyings) {
    // A keying with no recorded end has no length to give and gets its own wording; otherwise 2500
    // ms is shown as 2.5.
    out += "  " +
           (k.off.empty() ? SayWith(TextId::sheet_keyed_no_off, {{"time", Time(k.on)}})
                          : SayWith(TextId::sheet_keyed, {{"time", Time(k.on)},
                                                          {"off", Time(k.off)},
                                                          {"seconds", Fixed(static_cast<double>(k.durationMs) / 1000.0, 1)}})) +
           "\n";
  }
  for (const ArchiveRow& a : r.archives) {
    // The digest gets a line of its own under the file it belongs to.
    out += "  " +
           SayWith(TextId::sheet_archive, {{"time", Time(a.at)}, {"address", Hex4(a.address)}, {"file", Printable(a.file)}}) +
           "\n      " + SayWith(TextId::sheet_sha256, {{"digest", Printable(a.sha256)}}) + "\n";
  }
  for (const RestoreRow& x : r.restores) {
    out += "  " +
           SayWith(TextId::sheet_restore, {{"time", Time(x.at)},
                                           {"address", Hex4(x.address)},
                                           {"file", Printable(x.file)},
                                           {"outcome", Printable(x.outcome)}}) +
           "\n";
  }
  for (const MismatchRow& m : r.mismatches) {
    // Only the number of bytes is given here; JSON and CSV carry the bytes themselves.
    out += "  " +
           SayWith(TextId::sheet_mismatch, {{"time", Time(m.at)},
                                            {"address", Hex4(m.address)},
                                            {"count", std::to_string(m.bytes.size())},
                                            {"checksum", Hex2(m.checksum)}}) +
           "\n";
  }
  std::string benchBy;
  for (const AlignmentRow& a : r.alignments) {
    // A bench test's lines name their test set once, before the first.
    const std::string by = TestSet(a);
    // Compared with the last set named, so rows by sets A, A, B get the line before the first and
    // the third. Alignments in between print their own test set and leave benchBy alone.
    if (std::string_view(a.name).starts_with(kBenchTestRowPrefix) && by != benchBy) {
      out += "  " + SayWith(TextId::sheet_bench_by, {{"test_set", by}}) + "\n";
      benchBy = by;
    }
    out += AlignmentText(a, words);
  }
  return out;
}

// ---- JSON

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  // The unsigned type matters: byte E9 must reach the format as 00e9, not as a negative number
  // with its sign extended.
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      // Bytes above 0x7F stand for the code points of the same number, so
      // that the text is plain ASCII and gives back the bytes exactly.
      char t[8];
      std::snprintf(t, sizeof t, "\\u%04x", c);
      out += t;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}
// For raw bytes such as the serial: JsonString escapes each byte by itself, so they need not be
// valid text.
std::string JsonBytes(const RecordBytes& b) { return JsonString(std::string(b.begin(), b.end())); }
// Only for texts where empty means absent; elsewhere an empty text stays "".
std::string JsonOpt(const std::string& s) { return s.empty() ? "null" : JsonString(s); }
// The value must already be JSON, quotes included, and the name is put in as it stands, so it has
// to need no escaping.
std::string Field(const char* name, const std::string& value) { return std::string("\"") + name + "\":" + value; }

// Builds one object without a newline after it; the callers add the separators. Numbers that are
// negative because they are not known become null, so that a reader does not take -1 for a value.
std::string VisitJson(const VisitRecord& r, bool withReads, const BlockFieldDecoder& decoder) {
  const VisitRow& v = r.visit;
  std::string out = "{" + Field("id", std::to_string(v.id)) + "," + Field("serial", JsonBytes(v.serial)) + "," +
                    Field("serial_hex", JsonString(HexBytes(v.serial))) + "," +
                    Field("model_code", JsonString(HexBytes(v.modelCode))) + "," +
                    Field("model_number", JsonString(v.modelNumber)) + "," +
                    Field("model_description", JsonString(v.modelDescription)) + "," +
                    Field("software", v.softwareVersion < 0 ? "null" : JsonString(Software(v))) + "," +
                    Field("software_version", v.softwareVersion < 0 ? "null" : std::to_string(v.softwareVersion)) +
                    "," + Field("variant", v.variant < 0 ? "null" : std::to_string(v.variant)) + "," +
                    Field("program", JsonString(v.program)) + "," +
                    Field("program_version", JsonString(v.programVersion)) + "," +
                    Field("host", JsonString(v.host)) + "," + Field("login", JsonString(v.login)) + "," +
                    Field("started", JsonString(v.started)) + "," + Field("ended", JsonOpt(v.ended));
  // Appends one array to the object. The comma in front relies on the visit's own fields being
  // there already. An empty list still gives its name with [], so the key does not vanish when
  // nothing happened.
  auto list = [&out](const char* name, const auto& rows, auto one) {
    out += ",\"" + std::string(name) + "\":[";
    for (size_t i = 0; i < rows.size(); ++i) out += (i ? "," : "") + one(rows[i]);
    out += "]";
  };
  if (withReads) {
    // Unlike the text and CSV, this keeps reads whose checksum was not read, with checksum_ok
    // null.
    list("reads", r.reads, [](const ReadRow& x) {
      return "{" + Field("at", JsonString(x.at)) + "," + Field("address", JsonString(Hex4(x.address))) + "," +
             Field("bytes", JsonString(HexBytes(x.bytes))) + "," +
             Field("checksum_ok", !x.checksumOk ? "null" : *x.checksumOk ? "true" : "false") + "}";
    });
  }
  list("writes", r.writes, [&decoder](const WriteRow& w) {
    std::string fields;
    // Without decoded fields the array is empty; before and written still hold the whole block in
    // hex.
    for (const ChangedField& f : Fields(decoder, w)) {
      fields += std::string(fields.empty() ? "" : ",") + "{" + Field("name", JsonString(f.name)) + "," +
                Field("unit", JsonString(f.unit)) + "," + Field("before", JsonString(f.before)) + "," +
                Field("after", JsonString(f.after)) + "}";
    }
    // The outcome is asked for in English, whatever language is configured. A write with no result
    // has result null and interrupted true, while a failed one has its result and interrupted
    // false.
    return "{" + Field("at", JsonString(w.at)) + "," + Field("address", JsonString(Hex4(w.address))) + "," +
           Field("outcome", JsonString(WriteOutcome(w, kEnglishLanguage))) + "," + Field("fields", "[" + fields + "]") + "," +
           Field("before", JsonString(HexBytes(w.before))) + "," + Field("written", JsonString(HexBytes(w.written))) +
           "," + Field("archive", JsonOpt(w.archive)) + "," +
           Field("result", w.result ? JsonString(*w.result) : "null") + "," +
           Field("read_back", JsonOpt(w.readBack)) + "," + Field("finished", JsonOpt(w.finished)) + "," +
           Field("interrupted", w.result ? "false" : "true") + "}";
  });
  list("keyings", r.keyings, [](const KeyingRow& k) {
    // A keying whose end was not recorded has off null, and a negative duration also becomes null.
    return "{" + Field("on", JsonString(k.on)) + "," + Field("off", JsonOpt(k.off)) + "," +
           Field("duration_ms", k.durationMs < 0 ? "null" : std::to_string(k.durationMs)) + "}";
  });
  list("archives", r.archives, [](const ArchiveRow& a) {
    return "{" + Field("at", JsonString(a.at)) + "," + Field("address", JsonString(Hex4(a.address))) + "," +
           Field("file", JsonString(a.file)) + "," + Field("sha256", JsonString(a.sha256)) + "}";
  });
  list("restores", r.restores, [](const RestoreRow& x) {
    return "{" + Field("at", JsonString(x.at)) + "," + Field("address", JsonString(Hex4(x.address))) + "," +
           Field("file", JsonString(x.file)) + "," + Field("sha256", JsonString(x.sha256)) + "," +
           Field("outcome", JsonString(x.outcome)) + "}";
  });
  list("checksum_mismatches", r.mismatches, [](const MismatchRow& m) {
    return "{" + Field("at", JsonString(m.at)) + "," + Field("address", JsonString(Hex4(m.address))) + "," +
           Field("bytes", JsonString(HexBytes(m.bytes))) + "," + Field("checksum", JsonString(Hex2(m.checksum))) +
           "}";
  });
  list("alignments", r.alignments, [](const AlignmentRow& a) {
    // Four decimals against the two of the printed sheet, and null where no reading was taken.
    auto number = [](const std::optional<double>& x) { return x ? Fixed(*x, 4) : std::string("null"); };
    std::string steps;
    // The steps are joined by hand, because list writes into the visit's object and this array
    // belongs inside the alignment's.
    for (const AlignmentStepRow& s : a.steps) {
      steps += std::string(steps.empty() ? "" : ",") + "{" + Field("pass", std::to_string(s.pass)) + "," +
               Field("value", std::to_string(s.value)) + "," + Field("measured", Fixed(s.measured, 4)) + "," +
               Field("keyed_s", Fixed(s.keyedS, 3)) + "}";
    }
    return "{" + Field("at", JsonString(a.at)) + "," + Field("name", JsonString(a.name)) + "," +
           Field("unit", JsonString(a.unit)) + "," + Field("target", Fixed(a.target, 4)) + "," +
           Field("tolerance", Fixed(a.tolerance, 4)) + "," + Field("as_found_value", std::to_string(a.asFoundValue)) +
           "," + Field("as_left_value", std::to_string(a.asLeftValue)) + "," +
           Field("as_found_measured", number(a.asFoundMeasured)) + "," +
           Field("as_left_measured", number(a.asLeftMeasured)) + "," + Field("passed", a.passed ? "true" : "false") +
           "," + Field("outcome", JsonString(a.outcome)) + "," + Field("instrument", JsonString(a.instrument)) + "," +
           Field("calibration_due", JsonOpt(a.calibrationDue)) + "," + Field("keyed_s", Fixed(a.keyedS, 3)) + "," +
           Field("steps", "[" + steps + "]") + "}";
  });
  return out + "}";
}

// ---- CSV

// One table for every kind of row, each column of one meaning, units in the
// names; a write is a row per field it changed (its bytes where no field is
// known), so that a spreadsheet filters and sorts it as it is.
const char kCsvHeader[] =
    "visit,serial,serial_hex,model_number,model_description,software,kind,at,until,block,field,unit,before,after,"
    "outcome,duration_s,file,sha256\r\n";

// Quotes a value only when it holds a comma, a quote or a line break, and doubles the quotes
// inside: a "b" becomes "a ""b""". Line breaks and other bytes outside printable ASCII come out as
// "?", so a value cannot break its row in two.
std::string CsvField(const std::string& s) {
  bool quote = false;
  std::string out;
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (c == ',' || c == '"' || c == '\r' || c == '\n') quote = true;
    out += u >= 0x20 && u < 0x7F ? (c == '"' ? std::string("\"\"") : std::string(1, c)) : std::string("?");
  }
  return quote ? "\"" + out + "\"" : out;
}

// The columns from kind onward, in the header's order. Rows are filled by position, so a new
// column has to go in the same place in the header, here, in each initializer and in the list that
// prints them.
struct CsvRow {
  std::string kind, at, until, block, field, unit, before, after, outcome, duration, file, sha256;
};

std::string CsvLines(const VisitRecord& r, bool withReads, const BlockFieldDecoder& decoder) {
  std::vector<CsvRow> rows;
  const VisitRow& v = r.visit;
  // Every visit gets this row, even one where nothing was recorded, with its start and end in at
  // and until.
  rows.push_back({"visit", v.started, v.ended, "", "", "", "", "", "", "", "", ""});
  if (withReads) {
    for (const ReadRow& x : r.reads) {
      // Skipped as in the text: without a checksum result there is nothing to put in the outcome.
      if (!x.checksumOk) continue;
      rows.push_back({"read", x.at, "", Hex4(x.address), "", "", "", "",
                      *x.checksumOk ? "checksum matches" : "checksum differs", "", "", ""});
    }
  }
  for (const WriteRow& w : r.writes) {
    const std::vector<ChangedField> fields = Fields(decoder, w);
    // With no decoded field the write still gets one row, its whole block in hex under the field
    // name "bytes".
    if (fields.empty()) {
      rows.push_back({"write", w.at, w.finished, Hex4(w.address), "bytes", "hex", HexBytes(w.before),
                      HexBytes(w.written), WriteOutcome(w, kEnglishLanguage), "", w.archive, ""});
    }
    for (const ChangedField& f : fields) {
      // Each field's row repeats the time, block, outcome and archive, so that it still makes
      // sense after sorting or filtering.
      rows.push_back({"write", w.at, w.finished, Hex4(w.address), f.name, f.unit, f.before, f.after,
                      WriteOutcome(w, kEnglishLanguage), "", w.archive, ""});
    }
  }
  for (const KeyingRow& k : r.keyings) {
    rows.push_back({"keying", k.on, k.off, "", "", "", "", "", "",
                    k.durationMs < 0 ? "" : Fixed(static_cast<double>(k.durationMs) / 1000.0, 1), "", ""});
  }
  for (const ArchiveRow& a : r.archives) {
    rows.push_back({"archive", a.at, "", Hex4(a.address), "", "", "", "", "", "", a.file, a.sha256});
  }
  for (const RestoreRow& x : r.restores) {
    rows.push_back({"restore", x.at, "", Hex4(x.address), "", "", "", "", x.outcome, "", x.file, x.sha256});
  }
  for (const MismatchRow& m : r.mismatches) {
    // The bytes received stand in the before column and the checksum that came with them in after.
    rows.push_back({"checksum_mismatch", m.at, "", Hex4(m.address), "block and checksum", "hex", HexBytes(m.bytes),
                    Hex2(m.checksum), "", "", "", ""});
  }
  for (const AlignmentRow& a : r.alignments) {
    // The readings found and left fill before and after. What has no column of its own, such as
    // the target, the tolerance and the two values, is joined into the outcome with semicolons.
    rows.push_back({"alignment", a.at, "", "", a.name, a.unit, Measured(a.asFoundMeasured), Measured(a.asLeftMeasured),
                    std::string(a.passed ? "pass" : "fail") + "; " + a.outcome + "; target " + Fixed(a.target, 3) +
                        " +/- " + Fixed(a.tolerance, 3) + "; value " + std::to_string(a.asFoundValue) + " -> " +
                        std::to_string(a.asLeftValue) + "; calibration due " + a.calibrationDue,
                    Fixed(a.keyedS, 1), a.instrument, ""});
    for (const AlignmentStepRow& step : a.steps) {
      // Here before holds the step's value and after what was measured at it. The time is the
      // whole alignment's, the same on each of its steps.
      rows.push_back({"alignment_step", a.at, "", "", a.name + " pass " + std::to_string(step.pass), a.unit,
                      std::to_string(step.value), Fixed(step.measured, 3), "", Fixed(step.keyedS, 2), "", ""});
    }
  }
  std::string out;
  for (const CsvRow& row : rows) {
    // The six visit columns are repeated on every row, so each one can be read without the visit
    // row. The serial comes twice: escaped for people, and as plain hex for exact matching.
    out += std::to_string(v.id) + "," + CsvField(EscapedSerial(v.serial)) + "," + HexBytes(v.serial) + "," +
           CsvField(v.modelNumber) + "," + CsvField(v.modelDescription) + "," + Software(v);
    // These twelve follow the header's order and bring the row to its 18 columns; unused ones are
    // written empty to keep the later ones in place.
    for (const std::string* f : {&row.kind, &row.at, &row.until, &row.block, &row.field, &row.unit, &row.before,
                                 &row.after, &row.outcome, &row.duration, &row.file, &row.sha256}) {
      out += "," + CsvField(*f);
    }
    out += "\r\n";
  }
  return out;
}

}  // namespace

std::string FormatAlignmentReport(const AlignmentRow& alignment, const RecordWords& words) {
  return AlignmentText(alignment, words);
}

// Shows any serial in printable ASCII and lets UnescapedSerial turn it back. The backslash is
// doubled so that one in the serial cannot be mistaken for an escape: the bytes 41 5C 00 become A,
// two backslashes, then \x00.
std::string EscapedSerial(const RecordBytes& serial) {
  std::string out;
  for (uint8_t b : serial) {
    if (b == '\\') {
      out += "\\\\";
    } else if (b >= 0x20 && b < 0x7F) {
      out.push_back(static_cast<char>(b));
    } else {
      out += "\\x" + Hex2(b);
    }
  }
  return out;
}

// Takes a serial as typed or as EscapedSerial wrote it. Characters other than a backslash stand
// for themselves. An empty text gives an empty serial, which is not the same as nullopt.
std::optional<RecordBytes> UnescapedSerial(const std::string& text) {
  RecordBytes out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out.push_back(static_cast<uint8_t>(text[i]));
    } else if (i + 1 < text.size() && text[i + 1] == '\\') {
      out.push_back('\\');
      ++i;
    } else if (i + 3 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
               std::isxdigit(static_cast<unsigned char>(text[i + 2])) &&
               std::isxdigit(static_cast<unsigned char>(text[i + 3]))) {
      out.push_back(static_cast<uint8_t>(std::stoul(text.substr(i + 2, 2), nullptr, 16)));
      // With the loop's own step this passes all four characters: \x41 at position 0 goes on at 4.
      i += 3;
    } else {
      // A lone backslash, an unknown escape or one cut short refuses the whole text, instead of
      // guessing at a serial.
      return std::nullopt;
    }
  }
  return out;
}

std::string WriteOutcome(const WriteRow& w, int language) {
  // Decided in order: no result means interrupted, and any result but "verified" means failed.
  // Even "verified" is reported as such only when the read-back was equal; a differing one gets
  // its own wording, and anything else, such as no read-back, counts as acknowledged only.
  const TextId outcome = !w.result                  ? TextId::sheet_outcome_interrupted
                         : *w.result != "verified"  ? (w.readBack == "differs" ? TextId::sheet_outcome_failed_differs
                                                                               : TextId::sheet_outcome_failed)
                         : w.readBack == "equal"    ? TextId::sheet_outcome_verified
                         : w.readBack == "differs"  ? TextId::sheet_outcome_written_differs
                                                    : TextId::sheet_outcome_acknowledged;
  return std::string(SayIn(language, outcome));
}

// Reads do not count: a visit that only read the radio gives false.
bool VisitDidSomething(const VisitRecord& r) {
  return !r.writes.empty() || !r.keyings.empty() || !r.archives.empty() || !r.restores.empty() ||
         !r.mismatches.empty() || !r.alignments.empty();
}

// Runs the bytes together without separators, unlike the spaced lines of HexLines; no bytes give
// an empty text.
std::string HexBytes(const RecordBytes& bytes) {
  std::string out;
  for (uint8_t b : bytes) out += Hex2(b);
  return out;
}

HistoryWriter::HistoryWriter(ReportFormat format, ReportOut out, BlockFieldDecoder decoder, bool jobSheets,
                             RecordWords words)
    : format_(format),
      out_(std::move(out)),
      decoder_(std::move(decoder)),
      jobSheets_(jobSheets),
      words_(std::move(words)) {
  // Writes through the member, since the parameter has been moved from. The opening goes out at
  // once, before any visit, so a history without visits still has its JSON frame or CSV header.
  if (format_ == ReportFormat::Json) out_("{\"visits\":[");
  if (format_ == ReportFormat::Csv) out_(kCsvHeader);
}

// Sends each visit on as soon as it is formatted and keeps nothing of it but any_, so a long
// history does not pile up in memory here.
void HistoryWriter::Add(const VisitRecord& r) {
  switch (format_) {
    case ReportFormat::Text:
      // Job sheets carry a title, include the reads, and have a blank line between one and the
      // next. The plain history leaves out title and reads and ends each visit with a blank line.
      out_((jobSheets_ ? std::string(any_ ? "\n" : "") + Text(TextId::sheet_title) + "\n\n" : std::string()) +
           VisitHeading(r.visit) + (jobSheets_ ? "\n" : "") + ChangesText(r, jobSheets_, decoder_, words_) +
           (jobSheets_ ? "" : "\n"));
      break;
    case ReportFormat::Json:
      // The comma goes before every visit but the first, since Add cannot know which one is the
      // last.
      out_((any_ ? ",\n" : "\n") + VisitJson(r, jobSheets_, decoder_));
      break;
    case ReportFormat::Csv:
      out_(CsvLines(r, jobSheets_, decoder_));
      break;
  }
  any_ = true;
}

// To be called once, after the last Add: the JSON is not complete without it. With no visits the
// text says so, JSON closes an empty array, and CSV stays at its header.
void HistoryWriter::Finish() {
  if (format_ == ReportFormat::Text && !any_) out_(Text(TextId::sheet_no_visits) + "\n");
  if (format_ == ReportFormat::Json) out_("\n]}\n");
}

// One visit on its own, always with its reads. The JSON is the bare visit object, not wrapped in
// the "visits" array that HistoryWriter opens.
std::string FormatJobSheet(const VisitRecord& r, ReportFormat format, const BlockFieldDecoder& decoder,
                           const RecordWords& words) {
  switch (format) {
    case ReportFormat::Text:
      return Text(TextId::sheet_title) + "\n\n" + VisitHeading(r.visit) + "\n" + ChangesText(r, true, decoder, words);
    case ReportFormat::Json:
      return VisitJson(r, true, decoder) + "\n";
    case ReportFormat::Csv:
      return kCsvHeader + CsvLines(r, true, decoder);
  }
  // Reached only with a format value outside the three above.
  return "";
}
