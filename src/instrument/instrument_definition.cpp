/*
 * Turns the TOML file of test sets into InstrumentDefinition values and finds the one that fits an
 * identification answer. Loading parses the file, then takes each table of the instrument array
 * through a check for control characters, a copy of its texts and a check for what may not be
 * absent. Entries gather in a local list, so the first bad one ends the load with its reason and
 * the caller's list stays as it was. MatchInstrument returns a pointer into the caller's list,
 * which must stay unchanged while that pointer is in use.
 */
#include "instrument/instrument_definition.h"

#include <cctype>

#include "files/data_file_location.h"
#include "instrument/toml_file.h"

namespace {

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// '*' matches any run, everything else itself without regard to case.
bool WildcardMatch(std::string_view pattern, std::string_view text) {
  // star is the last '*' met and resume the text position its run has reached. On a mismatch the
  // run grows by one character and the pattern restarts just after the star. "A*C" on "abcc" first
  // pairs C with the third character, finds text left over, goes back and pairs it with the
  // fourth, so it matches.
  size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && Upper(pattern[p]) == Upper(text[t])) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// A missing key and a value that is not a text both give "", which the loader treats as absent.
std::string Text(const toml::table& t, const char* key) { return t[key].value_or(std::string()); }

// An array of texts; anything in it that is not a text is passed over.
std::vector<std::string> Texts(const toml::table& t, const char* key) {
  std::vector<std::string> texts;
  if (const toml::array* a = t[key].as_array()) {
    for (const toml::node& n : *a) {
      if (const auto s = n.value<std::string>()) texts.push_back(*s);
    }
  }
  return texts;
}

// Whether text holds a byte a test set or a terminal would take for a
// control: C0, DEL, or a C1 control in UTF-8. A line break would make one
// command two, and the answers no longer those of the queries.
bool HoldsControl(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return true;
    // C2 85 is caught here, while C2 A0, the no-break space, passes.
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) return true;
  }
  return false;
}

// The first key of the entry whose text (or one of whose texts) holds a
// control, or "".
std::string KeyWithControl(const toml::table& t) {
  for (const auto& [key, node] : t) {
    if (const auto s = node.value<std::string>(); s && HoldsControl(*s)) return std::string(key.str());
    if (const toml::array* a = node.as_array()) {
      for (const toml::node& n : *a) {
        if (const auto s = n.value<std::string>(); s && HoldsControl(*s)) return std::string(key.str());
      }
    }
  }
  return "";
}

}  // namespace

bool LoadInstrumentDefinitions(const std::string& path, std::vector<InstrumentDefinition>& into, TomlProblem& why) {
  toml::table file;
  if (!ParseTomlFile(path, file, why)) return false;
  const toml::array* entries = file["instrument"].as_array();
  // A single [instrument] table is no array and is refused here too; entries have to be written as
  // [[instrument]].
  if (!entries || entries->empty()) {
    why = ProblemOf(TomlFault::NoInstrument, path);
    return false;
  }
  std::vector<InstrumentDefinition> found;
  for (const toml::node& node : *entries) {
    const toml::table* t = node.as_table();
    if (!t) continue;
    if (const std::string key = KeyWithControl(*t); !key.empty()) {
      why = ProblemOf(TomlFault::ControlCharacter, path, static_cast<int>((*t)[key].node()->source().begin.line));
      why.key = key;
      return false;
    }
    InstrumentDefinition d;
    d.name = Text(*t, "name");
    d.identity = Texts(*t, "identity");
    d.receiverFrequency = Text(*t, "receiver_frequency");
    d.rfPower = Text(*t, "rf_power");
    // The comparison is exact: any other spelling, or no key, leaves the power in watts.
    d.powerInDbm = Text(*t, "power_unit") == "dBm";
    d.frequencyError = Text(*t, "frequency_error");
    d.fmDeviation = Text(*t, "fm_deviation");
    d.deviationFilter = Texts(*t, "deviation_filter");
    d.generatorFrequency = Text(*t, "generator_frequency");
    d.generatorLevel = Text(*t, "generator_level");
    d.generatorOn = Text(*t, "generator_on");
    d.generatorOff = Text(*t, "generator_off");
    d.supplyVoltage = Text(*t, "supply_voltage");
    d.supplyVoltageQuery = Text(*t, "supply_voltage_query");
    // Text would replace the default query with "" when the key is absent.
    if (const auto e = (*t)["error_query"].value<std::string>()) d.errorQuery = *e;
    const int line = static_cast<int>(t->source().begin.line);
    // A generator is optional, but one that can be turned on must also have the command that turns
    // it off. Other settings may stay empty.
    if (d.name.empty() || d.identity.empty() || d.receiverFrequency.empty() || d.fmDeviation.empty() ||
        d.rfPower.empty() || d.frequencyError.empty() || (!d.generatorOn.empty() && d.generatorOff.empty())) {
      why = ProblemOf(TomlFault::InstrumentIncomplete, path, line);
      return false;
    }
    found.push_back(std::move(d));
  }
  into = std::move(found);
  return true;
}

const InstrumentDefinition* MatchInstrument(const std::vector<InstrumentDefinition>& definitions,
                                            const std::string& idn) {
  // The order in the file decides, so a narrow pattern has to stand before a wider one that also
  // matches.
  for (const InstrumentDefinition& d : definitions) {
    for (const std::string& pattern : d.identity) {
      if (WildcardMatch(pattern, idn)) return &d;
    }
  }
  return nullptr;
}

std::string InstrumentDefinitionsPath() { return LocateDataFile("INSTRUMENTS.TOML"); }
