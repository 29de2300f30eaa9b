#include "instrument/instrument_definition.h"

#include <cctype>
#include <toml++/toml.h>

#include "files/data_file_location.h"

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

}  // namespace

bool LoadInstrumentDefinitions(const std::string& path, std::vector<InstrumentDefinition>& into, std::string& why) {
  toml::table file;
  try {
    file = toml::parse_file(path);
  } catch (const toml::parse_error& e) {
    why = path + ":" + std::to_string(e.source().begin.line) + ": " + std::string(e.description());
    return false;
  }
  const toml::array* entries = file["instrument"].as_array();
  if (!entries || entries->empty()) {
    why = path + ": no [[instrument]] entry";
    return false;
  }
  std::vector<InstrumentDefinition> found;
  for (const toml::node& node : *entries) {
    const toml::table* t = node.as_table();
    if (!t) continue;
    InstrumentDefinition d;
    d.name = Text(*t, "name");
    if (const toml::array* ids = (*t)["identity"].as_array()) {
      for (const toml::node& id : *ids) {
        if (const auto s = id.value<std::string>()) d.identity.push_back(*s);
      }
    }
    d.receiverFrequency = Text(*t, "receiver_frequency");
    d.rfPower = Text(*t, "rf_power");
    d.powerInDbm = Text(*t, "power_unit") == "dBm";
    d.frequencyError = Text(*t, "frequency_error");
    d.fmDeviation = Text(*t, "fm_deviation");
    if (const toml::array* filters = (*t)["deviation_filter"].as_array()) {
      for (const toml::node& f : *filters) {
        if (const auto s = f.value<std::string>()) d.deviationFilter.push_back(*s);
      }
    }
    d.generatorFrequency = Text(*t, "generator_frequency");
    d.generatorLevel = Text(*t, "generator_level");
    d.generatorOn = Text(*t, "generator_on");
    d.generatorOff = Text(*t, "generator_off");
    d.supplyVoltage = Text(*t, "supply_voltage");
    if (const auto e = (*t)["error_query"].value<std::string>()) d.errorQuery = *e;
    const int line = static_cast<int>(t->source().begin.line);
    if (d.name.empty() || d.identity.empty() || d.receiverFrequency.empty() || d.fmDeviation.empty() ||
        d.rfPower.empty() || d.frequencyError.empty()) {
      why = path + ":" + std::to_string(line) +
            ": an instrument needs name, identity, receiver_frequency, rf_power, frequency_error and fm_deviation";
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
