#include "instrument/instrument_definition.h"

#include <cctype>

#include "files/data_file_location.h"
#include "instrument/toml_file.h"

namespace {

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// '*' matches any run, everything else itself without regard to case.
bool WildcardMatch(std::string_view pattern, std::string_view text) {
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

}  // namespace

bool LoadInstrumentDefinitions(const std::string& path, std::vector<InstrumentDefinition>& into, TomlProblem& why) {
  toml::table file;
  if (!ParseTomlFile(path, file, why)) return false;
  const toml::array* entries = file["instrument"].as_array();
  if (!entries || entries->empty()) {
    why = ProblemOf(TomlFault::NoInstrument, path);
    return false;
  }
  std::vector<InstrumentDefinition> found;
  for (const toml::node& node : *entries) {
    const toml::table* t = node.as_table();
    if (!t) continue;
    InstrumentDefinition d;
    d.name = Text(*t, "name");
    d.identity = Texts(*t, "identity");
    d.receiverFrequency = Text(*t, "receiver_frequency");
    d.rfPower = Text(*t, "rf_power");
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
    if (const auto e = (*t)["error_query"].value<std::string>()) d.errorQuery = *e;
    const int line = static_cast<int>(t->source().begin.line);
    if (d.name.empty() || d.identity.empty() || d.receiverFrequency.empty() || d.fmDeviation.empty() ||
        d.rfPower.empty() || d.frequencyError.empty()) {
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
  for (const InstrumentDefinition& d : definitions) {
    for (const std::string& pattern : d.identity) {
      if (WildcardMatch(pattern, idn)) return &d;
    }
  }
  return nullptr;
}

std::string InstrumentDefinitionsPath() { return LocateDataFile("INSTRUMENTS.TOML"); }
