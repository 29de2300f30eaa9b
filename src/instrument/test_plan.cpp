/*
 * Turns a plan file into a TestPlan by starting from the built-in defaults and overwriting only
 * what the file gives. A Reader carries the path and the caller's problem record through the
 * checks, and a refused value fills that record with its key, line and range. The checks are
 * chained with &&, so the first bad value ends the reading and is the one reported. The caller's
 * plan is replaced only when all of them pass.
 */
#include "instrument/test_plan.h"

#include "files/data_file_location.h"
#include "instrument/toml_file.h"

namespace {

// Both members refer to the loader's arguments, so a Reader must not outlive that call. Its
// methods return true to go on, also when the section or key is absent.
struct Reader {
  const std::string& path;
  TomlProblem& why;

  bool Number(const toml::table* section, const char* key, double low, double high, double& into) {
    if (!section) return true;
    const toml::node_view<const toml::node> node = (*section)[key];
    if (!node) return true;
    // toml++ also gives a whole number such as 3 as a double; text gives no value and is refused.
    const std::optional<double> v = node.value<double>();
    if (!v || *v < low || *v > high) return Wrong(section, key, TomlFault::NotANumber, low, high);
    into = *v;
    return true;
  }
  bool Whole(const toml::table* section, const char* key, int low, int high, int& into) {
    // Starting from the present value lets a missing key come back unchanged. A fraction is
    // dropped after the range check, so readings = 2.7 becomes 2.
    double v = into;
    if (!Number(section, key, low, high, v)) return false;
    into = static_cast<int>(v);
    return true;
  }
  // A list of numbers (an array) each in range; a missing key keeps into.
  bool Numbers(const toml::table* section, const char* key, double low, double high, std::vector<double>& into) {
    if (!section || !(*section)[key]) return true;
    const toml::array* list = (*section)[key].as_array();
    std::vector<double> numbers;
    for (size_t i = 0; list && i < list->size(); ++i) {
      const std::optional<double> v = list->get(i)->value<double>();
      // Clearing list both ends the loop and marks the failure, so a bad element and a key that is
      // not an array end in the same report.
      if (!v || *v < low || *v > high) list = nullptr;
      else numbers.push_back(*v);
    }
    if (!list) return Wrong(section, key, TomlFault::NotNumbers, low, high);
    // The file's list replaces the old one whole, and an empty array gives an empty list.
    into = numbers;
    return true;
  }
  // [[bench_test.rssi]] entries: level_dbm, reading_min, reading_max.
  bool Levels(const toml::table* section, std::vector<BenchRssiLevel>& into) {
    if (!section || !(*section)["rssi"]) return true;
    const toml::array* list = (*section)["rssi"].as_array();
    // Once this has passed, as_table below cannot give null.
    if (!list || !list->is_array_of_tables()) return Wrong(section, "rssi", TomlFault::NotEntries);
    std::vector<BenchRssiLevel> levels;
    for (size_t i = 0; i < list->size(); ++i) {
      const toml::table* entry = list->get(i)->as_table();
      BenchRssiLevel l;
      // Only the level is required: an entry with just level_dbm = -100 passes any reading from 0
      // to 255.
      if (!(*entry)["level_dbm"]) return Wrong(section, "rssi", TomlFault::EntryWithoutLevel);
      // The entry itself is the section here, so a value out of range is reported with its own key
      // and line.
      if (!Number(entry, "level_dbm", -140, 0, l.levelDbm) || !Number(entry, "reading_min", 0, 255, l.readingMin) ||
          !Number(entry, "reading_max", 0, 255, l.readingMax)) {
        return false;
      }
      levels.push_back(l);
    }
    into = levels;
    return true;
  }
  // Returns false so that a caller can return the call itself. The section must not be null, which
  // the callers make sure of before they get here. The line stays 0 when the key has no node.
  bool Wrong(const toml::table* section, const char* key, TomlFault fault, double low = 0, double high = 0) {
    const toml::node* n = (*section)[key].node();
    why = ProblemOf(fault, path, n ? static_cast<int>(n->source().begin.line) : 0);
    why.key = key;
    why.low = low;
    why.high = high;
    return false;
  }
};

}  // namespace

// Each row is a level, then the lowest and highest reading that pass: at -110 dBm, 120 passes and
// 140 does not.
std::vector<BenchRssiLevel> DefaultRssiLevels() { return {{-110, 105, 135}, {-90, 155, 185}}; }

bool LoadTestPlan(const std::string& path, TestPlan& into, TomlProblem& why) {
  toml::table file;
  if (!ParseTomlFile(path, file, why)) return false;
  TestPlan plan;
  plan.isDefault = false;
  // A model that is missing or is not a string becomes empty and is no fault.
  plan.model = file["model"].value_or(std::string());
  Reader r{path, why};
  // A name that is absent or is not a table gives null here, and the whole section then keeps its
  // defaults.
  const toml::table* low = file["low_port"].as_table();
  LowPortPlan& l = plan.lowPort;
  const toml::table* rssi = file["rssi"].as_table();
  const toml::table* battery = file["battery"].as_table();
  const toml::table* bench = file["bench_test"].as_table();
  // For example, duty_cycle = 1.5 ends the chain with that key, low 0.05 and high 1 in why, and
  // nothing after it is looked at.
  const bool ok = r.Number(low, "target_khz", 0.1, 10, l.targetKhz) &&
                  r.Number(low, "tolerance_khz", 0.01, 2, l.toleranceKhz) &&
                  r.Number(low, "step_khz", 0.001, 2, l.stepKhz) && r.Whole(low, "settle_ms", 0, 10000, l.settleMs) &&
                  r.Whole(low, "readings", 1, 20, l.readings) && r.Whole(low, "pass_cap", 1, 32, l.passCap) &&
                  r.Number(low, "max_keyed_s", 1, 180, l.maxKeyedS) &&
                  r.Number(low, "duty_cycle", 0.05, 1, l.dutyCycle) &&
                  r.Whole(low, "command_timeout_ms", 100, 30000, l.commandTimeoutMs) &&
                  r.Number(rssi, "level_dbm", -140, 0, plan.rssi.levelDbm) &&
                  r.Whole(rssi, "settle_ms", 0, 10000, plan.rssi.settleMs) &&
                  r.Whole(rssi, "readings", 1, 20, plan.rssi.readings) &&
                  r.Number(battery, "nicad_rx_volts", 3, 13.9, plan.battery.nicadRxVolts) &&
                  r.Number(battery, "nicad_tx_volts", 3, 13.9, plan.battery.nicadTxVolts) &&
                  r.Number(battery, "alkaline_rx_volts", 3, 13.9, plan.battery.alkalineRxVolts) &&
                  r.Number(battery, "alkaline_tx_volts", 3, 13.9, plan.battery.alkalineTxVolts) &&
                  r.Whole(battery, "settle_ms", 0, 10000, plan.battery.settleMs) &&
                  r.Whole(battery, "readings", 1, 20, plan.battery.readings) &&
                  r.Number(battery, "check_margin_volts", 0.05, 1, plan.battery.checkMarginVolts) &&
                  r.Number(battery, "supply_volts", 3, 16, plan.battery.supplyVolts) &&
                  r.Number(battery, "supply_max_volts", 3, 16, plan.battery.supplyMaxVolts) &&
                  r.Number(bench, "power_min_w", 0, 100, plan.bench.powerMinW) &&
                  r.Number(bench, "power_max_w", 0, 100, plan.bench.powerMaxW) &&
                  r.Number(bench, "frequency_error_max_hz", 0, 100000, plan.bench.frequencyErrorMaxHz) &&
                  r.Number(bench, "deviation_min_khz", 0, 10, plan.bench.deviationMinKhz) &&
                  r.Number(bench, "deviation_max_khz", 0, 10, plan.bench.deviationMaxKhz) &&
                  r.Numbers(bench, "frequencies_mhz", 1, 1000, plan.bench.frequenciesMhz) &&
                  r.Levels(bench, plan.bench.rssiLevels) && r.Number(bench, "max_keyed_s", 1, 600, plan.bench.maxKeyedS);
  if (!ok) return false;
  into = plan;
  return true;
}

std::string TestPlanPath(const std::string& model) { return LocateDataFile(model + ".PLAN.TOML"); }
