/*
 * Plays a bench instrument that takes text lines and gives back an answer, a delay or a dropped
 * connection. Handle cuts a line into commands, Execute matches each against the mnemonics of the
 * chosen dialect, and Measure takes readings from the bench physics through the cable's present
 * state. Two running counts, of readings and of settings, decide when a planned fault begins.
 * Handle checks them after the whole line has been carried out, so the line that reaches the
 * threshold is itself affected.
 */
#include "sim/sim_test_set.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

enum Measurement { kPower, kFrequencyError, kDeviation };
// How long one reading takes the test set.
constexpr int kMeasurementMs = 150;

std::string Upper(std::string s) {
  // The cast matters: toupper is undefined for a negative char.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::vector<std::string> Nodes(const std::string& header) {
  std::vector<std::string> nodes;
  // A leading colon is skipped so that it makes no empty node: ":MEAS:TX:POW" gives MEAS, TX and
  // POW.
  size_t start = header.starts_with(":") ? 1 : 0;
  for (;;) {
    const size_t colon = header.find(':', start);
    nodes.push_back(header.substr(start, colon - start));
    if (colon == std::string::npos) return nodes;
    start = colon + 1;
  }
}

bool Path(const std::vector<std::string>& nodes, std::initializer_list<const char*> mnemonics) {
  // The node count must agree too, which keeps RFG:AMPL apart from RFG:AMPL:STAT.
  if (nodes.size() != mnemonics.size()) return false;
  size_t i = 0;
  for (const char* m : mnemonics) {
    if (!MatchesMnemonic(nodes[i++], m)) return false;
  }
  return true;
}

// A number with an optional unit, scaled to Hz, dBm or V.
bool Number(const std::string& text, double& value) {
  size_t i = 0;
  while (i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.' || text[i] == '-' ||
                             text[i] == '+' || text[i] == 'E' || text[i] == 'e')) {
    ++i;
  }
  std::string number = text.substr(0, i);
  // from_chars does not accept a leading plus sign.
  if (number.starts_with("+")) number.erase(0, 1);
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (number.empty() || ec != std::errc() || end != number.data() + number.size()) return false;
  // The unit is compared in upper case, so "155.5 MHz" becomes 155500000, while "mV" and "MV" both
  // mean a thousandth. An unknown unit fails after value has been written, so callers may use
  // value only on true.
  std::string unit = Upper(text.substr(i));
  while (unit.starts_with(" ")) unit.erase(0, 1);
  if (unit.empty() || unit == "HZ" || unit == "DBM" || unit == "V") return true;
  if (unit == "KHZ") value *= 1e3;
  else if (unit == "MHZ") value *= 1e6;
  else if (unit == "GHZ") value *= 1e9;
  else if (unit == "MV") value *= 1e-3;
  else return false;
  return true;
}

std::string Nr3(double v) {
  char text[32];
  // 155500000 is written as "+1.55500000E+08".
  std::snprintf(text, sizeof text, "%+.8E", v);
  return text;
}

}  // namespace

std::optional<double> SimTestSet::SupplyOutputVolts() const {
  if (dialect_ != TestSetDialect::Viavi8800) return std::nullopt;
  // With the supply stuck at 9.6, a setting of 7.5 changes supplyVolts_ alone and the terminals
  // stay at 9.6.
  return faults_.kind == TestSetFault::SupplyStuck ? stuckVolts_ : supplyVolts_;
}

bool MatchesMnemonic(const std::string& node, const char* mnemonic) {
  const std::string m(mnemonic);
  std::string shortForm;
  for (const char c : m) {
    // "FREQuency" gives the short form FREQ; a form in between, such as "FREQU", matches neither.
    if (std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '*') {
      shortForm += c;
    }
  }
  // A numeric suffix (FILTer1) belongs to both forms.
  const std::string n = Upper(node);
  return n == shortForm || n == Upper(m);
}

// When known is false, Handle queues an undefined header error. A setting is known but has no
// answer, even when its number was refused.
struct SimTestSet::Outcome {
  bool known = true;
  std::optional<std::string> answer;
};

std::optional<std::string> SimTestSet::Measure(int what) {
  // Counted before use, so the first reading is number 1, as fromReading expects.
  ++readings_;
  CableState cable = cable_();
  const bool faulty = faults_.fromSetting == 0 && readings_ >= faults_.fromReading;
  // A receiver tuned away from the radio's channel hears no carrier.
  constexpr double kReceiverBandwidthHz = 25e3;
  // Only this local copy is unkeyed. The receiver starts at 0 Hz, so a radio at 155 MHz is not
  // heard until the receiver is tuned.
  if (cable.mhz > 0 && std::fabs(receiverHz_ - cable.mhz * 1e6) > kReceiverBandwidthHz) cable.keyed = false;
  // From reading 3 at 100 Hz per reading, reading 3 is off by 100 Hz and reading 4 by 200. It
  // reaches the deviation alone.
  const double drift =
      faults_.kind == TestSetFault::Drift && faulty ? faults_.driftHzPerReading * (readings_ - faults_.fromReading + 1)
                                                    : 0.0;
  double value = 0;
  switch (what) {
    case kPower: {
      const double w = physics_.ReadPowerW(cable);
      // This dialect answers in dBm, the other in watts: 5 W gives about 36.99. Zero power has no
      // logarithm, hence the fixed -99.
      value = dialect_ == TestSetDialect::Viavi8800 ? (w > 0 ? 10.0 * std::log10(w) + 30.0 : -99.0) : w;
      break;
    }
    case kFrequencyError: value = physics_.ReadFrequencyErrorHz(cable); break;
    default: value = physics_.ReadDeviationHz(cable, drift); break;
  }
  return Nr3(value);
}

SimTestSet::Outcome SimTestSet::Execute(const std::string& header, const std::string& argument, bool query) {
  const std::vector<std::string> n = Nodes(header);
  const bool hp = dialect_ == TestSetDialect::Hp8920;
  double v = 0;
  // Shared by the numeric settings: a query reads the field back, and a bad number queues an error
  // and leaves the field as it was.
  auto set = [&](double& into) {
    if (query) return Outcome{true, Nr3(into)};
    if (!Number(argument, v)) {
      errors_.push_back("-104,\"Data type error\"");
    } else {
      into = v;
    }
    return Outcome{};
  };
  if (Path(n, {"*IDN"}) && query) {
    return {true, hp ? "Hewlett-Packard,8920B,US35000123,B.07.02" : "VIAVI Solutions,8800SX,880012345,2.4.1"};
  }
  if (Path(n, {"*RST"}) || Path(n, {"*CLS"})) {
    errors_.clear();
    return {};
  }
  if (Path(n, {"SYSTem", "ERRor"}) || Path(n, {"SYSTem", "ERRor", "NEXT"})) {
    if (!query) return {false, {}};
    if (errors_.empty()) return {true, "+0,\"No error\""};
    // Errors come out oldest first, and reading one removes it.
    std::string e = errors_.front();
    errors_.pop_front();
    return {true, e};
  }
  if (hp) {
    if (Path(n, {"RFANalyzer", "FREQuency"})) return set(receiverHz_);
    if (Path(n, {"RFGenerator", "FREQuency"})) return set(generatorHz_);
    if (Path(n, {"RFGenerator", "AMPLitude"})) return set(generatorDbm_);
    if (Path(n, {"RFGenerator", "AMPLitude", "STATe"}) && !query) {
      generatorOn_ = Upper(argument) == "ON" || argument == "1";
      return {};
    }
    if (Path(n, {"AFANalyzer", "FILTer1"}) && !query) return filter1_ = argument, Outcome{};
    if (Path(n, {"AFANalyzer", "FILTer2"}) && !query) return filter2_ = argument, Outcome{};
    if (query && Path(n, {"MEASure", "RFRx", "POWer"})) return {true, Measure(kPower)};
    if (query && Path(n, {"MEASure", "RFRx", "FREQuency", "ERRor"})) return {true, Measure(kFrequencyError)};
    if (query && Path(n, {"MEASure", "AFRx", "FM"})) return {true, Measure(kDeviation)};
  } else {
    if (Path(n, {"RECeiver", "FREQuency"})) return set(receiverHz_);
    if (Path(n, {"GENerator", "FREQuency"})) return set(generatorHz_);
    if (Path(n, {"GENerator", "LEVel"})) return set(generatorDbm_);
    if (Path(n, {"GENerator", "OUTPut"}) && !query) {
      generatorOn_ = Upper(argument) == "ON" || argument == "1";
      return {};
    }
    if (Path(n, {"AUDio", "FILTer"}) && !query) return filter1_ = argument, Outcome{};
    if (Path(n, {"SUPPly", "VOLTage"})) {
      const Outcome o = set(supplyVolts_);
      // Must follow set, so that the terminals take the new voltage; a refused number leaves both
      // unchanged.
      if (faults_.kind != TestSetFault::SupplyStuck) stuckVolts_ = supplyVolts_;
      return o;
    }
    if (query && Path(n, {"MEASure", "TX", "POWer"})) return {true, Measure(kPower)};
    if (query && Path(n, {"MEASure", "TX", "FERRor"})) return {true, Measure(kFrequencyError)};
    if (query && Path(n, {"MEASure", "TX", "FMDeviation"})) return {true, Measure(kDeviation)};
  }
  return {false, {}};
}

TestSetReply SimTestSet::Handle(const std::string& line) {
  TestSetReply reply;
  if (dropped_) return {std::nullopt, 0, true};
  std::string answer;
  bool answered = false;
  const int readingsBefore = readings_;
  // Commands of one line are separated by ';', answers by ';' too.
  size_t start = 0;
  while (start <= line.size()) {
    const size_t semicolon = line.find(';', start);
    std::string command = line.substr(start, semicolon - start);
    // Going one past the end stops the loop after the last command; a trailing semicolon only
    // yields an empty command, which is skipped.
    start = semicolon == std::string::npos ? line.size() + 1 : semicolon + 1;
    while (command.starts_with(" ")) command.erase(0, 1);
    while (command.ends_with(" ") || command.ends_with("\r")) command.pop_back();
    if (command.empty()) continue;
    const size_t space = command.find(' ');
    std::string header = command.substr(0, space);
    const std::string argument = space == std::string::npos ? "" : command.substr(space + 1);
    const bool query = header.ends_with("?");
    if (query) header.pop_back();
    const Outcome o = Execute(header, argument, query);
    if (!o.known) {
      // An unknown header does not count as a setting, and the rest of the line is still carried
      // out.
      errors_.push_back("-113,\"Undefined header\"");
      continue;
    }
    if (!query) ++settings_;
    if (o.answer) {
      if (answered) answer += ';';
      answer += *o.answer;
      answered = true;
    }
  }
  const bool measured = readings_ > readingsBefore;
  // faulting_ lets this be true once, so a queued error is added a single time. Without
  // fromSetting, the fault can begin only on a line that measured.
  const bool begins = !faulting_ && faults_.kind != TestSetFault::None &&
                      (faults_.fromSetting > 0 ? settings_ >= faults_.fromSetting
                                               : measured && readings_ >= faults_.fromReading);
  if (begins) {
    faulting_ = true;
    if (faults_.kind == TestSetFault::QueueError) errors_.push_back("-230,\"Data corrupt or stale\"");
    if (faults_.kind == TestSetFault::DropConnection) {
      // Later lines are turned away at the top of Handle, before any command runs.
      dropped_ = true;
      reply.drop = true;
      return reply;
    }
  }
  // Charged once per line, however many readings it took; a slow answer at the default adds 1500
  // ms, 1650 in all.
  if (measured) reply.delayMs = kMeasurementMs;
  if (faulting_ && answered && faults_.kind == TestSetFault::SlowAnswers) reply.delayMs += faults_.slowMs;
  // The commands have been carried out by now; only the answer is withheld.
  if (faulting_ && faults_.kind == TestSetFault::Timeout) return reply;
  if (faulting_ && answered && faults_.kind == TestSetFault::Garbage) answer = faults_.garbage;
  if (faulting_ && answered && faults_.kind == TestSetFault::HalfAnswer) {
    // Rounds up: a 15-character reading keeps its first 8.
    answer.resize((answer.size() + 1) / 2);
    reply.unended = true;
  }
  if (answered) reply.answer = answer;
  return reply;
}
