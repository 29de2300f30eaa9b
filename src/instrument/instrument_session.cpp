/*
 * Runs a test set through its definition: settings are filled in, sent and followed by a read of
 * the error queue, while readings are queried, parsed and checked against a range. Both pass
 * through Exchange, which sends nothing once Failed has recorded a fault. Identify comes first,
 * because it chooses the definition that supplies the commands. The generator and supply methods
 * also note the command that undoes them and give it to the guardian before the change goes out;
 * LeaveSafe, which the destructor runs too, sends what is still noted even after a fault.
 */
#include "instrument/instrument_session.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "instrument/instrument_guard.h"

namespace {

struct Suffix {
  ScpiUnit unit;
  const char* text;
  double scale;
};
// The kind decides what a prefix means: MHZ is 1e6 but MW and MV are 1e-3, so "250 mW" read as
// Watts is 0.25. The texts must be in upper case, since SameUpper raises only the answer's side.
constexpr Suffix kSuffixes[] = {{ScpiUnit::Hertz, "GHZ", 1e9}, {ScpiUnit::Hertz, "MHZ", 1e6},
                                {ScpiUnit::Hertz, "KHZ", 1e3}, {ScpiUnit::Hertz, "HZ", 1},
                                {ScpiUnit::Watts, "MW", 1e-3}, {ScpiUnit::Watts, "W", 1},
                                {ScpiUnit::Dbm, "DBM", 1},     {ScpiUnit::Volts, "MV", 1e-3},
                                {ScpiUnit::Volts, "V", 1}};
// What a reading can be at all: beyond this the test set is not measuring
// the radio (an overload, a wrong range, a misread answer).
constexpr double kMaxDeviationHz = 100e3;
constexpr double kMaxSupplyVolts = 30;
constexpr double kMaxFrequencyErrorHz = 1e6;
constexpr double kMaxPowerW = 1000;
// Dbm needs a negative floor where watts start at 0. The upper limit agrees with kMaxPowerW: 60
// dBm is 1000 W.
constexpr double kMinPowerDbm = -200, kMaxPowerDbm = 60;
// SCPI's "not a number" and anything near it is no reading.
constexpr double kScpiNotANumber = 9.9e37;

// Line ends are not counted as space, so a stray carriage return after a number is taken as an
// unknown unit and the answer is refused.
bool IsSpace(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// The numeric part of an SCPI number: sign, digits with at most one point,
// an optional exponent; its length, or 0.
size_t NumberLength(std::string_view s) {
  // digits counts both sides of the point, so "5." and ".5" are numbers and "." is not. For
  // "-1.50E+03 HZ" the length is 9, and the unit is left to the caller.
  size_t i = 0, digits = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  }
  if (digits == 0) return 0;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
    size_t j = i + 1, expDigits = 0;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j, ++expDigits;
    // An E without digits refuses the whole text; it is not handed on as the start of a unit.
    if (expDigits == 0) return 0;
    i = j;
  }
  return i;
}

bool SameUpper(std::string_view a, const char* b) {
  const std::string_view bv(b);
  if (a.size() != bv.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != bv[i]) return false;
  }
  return true;
}

}  // namespace

bool ParseScpiNumber(std::string_view text, ScpiUnit kind, double& value) {
  text = Trim(text);
  const size_t n = NumberLength(text);
  if (n == 0) return false;
  std::string number(text.substr(0, n));
  // std::from_chars takes a leading '-' but no '+'. " +12.5 kHz" becomes "12.5" here, then 12500
  // after scaling.
  if (number.front() == '+') number.erase(0, 1);
  double v = 0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), v);
  if (ec != std::errc() || end != number.data() + number.size()) return false;
  const std::string_view unit = Trim(text.substr(n));
  double scale = 1;
  if (!unit.empty()) {
    bool known = false;
    for (const Suffix& s : kSuffixes) {
      if (s.unit == kind && SameUpper(unit, s.text)) {
        scale = s.scale;
        known = true;
        break;
      }
    }
    if (!known) return false;
  }
  v *= scale;
  // Checked after scaling, because a suffix can push a finite number past what a double holds:
  // 1E300 GHZ becomes infinite. value is written only once everything has passed.
  if (!std::isfinite(v) || std::fabs(v) >= kScpiNotANumber) return false;
  value = v;
  return true;
}

bool ParseScpiError(std::string_view text, long& code) {
  const size_t comma = text.find(',');
  if (comma == std::string_view::npos) return false;
  const std::string_view number = Trim(text.substr(0, comma));
  const char* begin = number.data() + (number.starts_with("+") ? 1 : 0);
  const char* end = number.data() + number.size();
  // Refuses an empty code, a lone "+", and "+-5", which from_chars would read as -5 once the plus
  // is skipped. For +0,"No error" the code is 0; the text after the comma is not examined.
  if (begin == end || (*begin == '-' && begin != number.data())) return false;
  long c = 0;
  const auto [stop, ec] = std::from_chars(begin, end, c);
  if (ec != std::errc() || stop != end) return false;
  code = c;
  return true;
}

std::string FillSetting(const std::string& setting, double value) {
  struct Field {
    const char* name;
    const char* format;
  };
  // Only the first occurrence of each field is replaced, and a text without fields comes back
  // unchanged, which is why on and off commands can pass through with a value of 0. With 13.8,
  // {volts} becomes 13.80.
  static constexpr Field kFields[] = {{"{hz}", "%.0f"}, {"{dbm}", "%.2f"}, {"{volts}", "%.2f"}};
  std::string text = setting;
  for (const Field& f : kFields) {
    const size_t at = text.find(f.name);
    if (at == std::string::npos) continue;
    char number[48];
    std::snprintf(number, sizeof number, f.format, value);
    text.replace(at, std::string_view(f.name).size(), number);
  }
  return text;
}

std::string PrintableAnswer(std::string_view answer) {
  std::string text;
  // Bytes above 0x7F fail this test whether char is signed or not, so a UTF-8 character of two
  // bytes shows as two dots.
  for (const char c : answer.substr(0, 60)) text += (c >= 0x20 && c < 0x7F) ? c : '.';
  return text;
}

bool InstrumentSession::Failed(InstrumentFault fault, FaultCause cause, const std::string& command,
                               const std::string& answer) {
  // Later faults are dropped so that the report names the cause and not what followed from it. The
  // result is false in either case, which lets callers return this call directly.
  if (problem_.fault == InstrumentFault::None) {
    problem_.fault = fault;
    problem_.cause = cause;
    problem_.command = command;
    problem_.answer = answer;
    problem_.timeoutMs = timeoutMs_;
  }
  return false;
}

bool InstrumentSession::Exchange(const std::string& command, std::string* answer) {
  if (problem_.fault != InstrumentFault::None) return false;
  LinkResult r = link_.Send(command, timeoutMs_);
  // A null answer means a setting, for which nothing is awaited. Sending and receiving each get
  // the full timeout, so one exchange can last twice timeoutMs.
  if (r == LinkResult::Ok && answer) r = link_.Receive(*answer, timeoutMs_);
  if (r == LinkResult::TimedOut) return Failed(InstrumentFault::TimedOut, FaultCause::NoAnswer, command);
  if (r == LinkResult::Disconnected) return Failed(InstrumentFault::Disconnected, FaultCause::Dropped, command);
  return true;
}

bool InstrumentSession::CheckErrorQueue(const std::string* after) {
  std::string answer;
  const std::string query = definition_ ? definition_->errorQuery : "SYST:ERR?";
  if (!Exchange(query, &answer)) return false;
  long code = 0;
  if (!ParseScpiError(answer, code)) return Failed(InstrumentFault::Garbage, FaultCause::ErrorQueueAnswer, query, answer);
  // Any code but 0 ends the session, negative or positive. after only decides whether the report
  // blames one command or the readings before the check.
  if (code != 0) {
    return after ? Failed(InstrumentFault::ErrorQueued, FaultCause::ErrorAfterCommand, *after, answer)
                 : Failed(InstrumentFault::ErrorQueued, FaultCause::ErrorAfterReadings, query, answer);
  }
  return true;
}

bool InstrumentSession::Identify(const std::vector<InstrumentDefinition>& definitions) {
  static const std::string kIdentify = "*IDN?";
  std::string answer;
  if (!Exchange(kIdentify, &answer)) return false;
  identity_ = PrintableAnswer(answer);
  // Matched against the raw answer, as identity_ is cut at 60 characters and has its unprintable
  // bytes replaced.
  definition_ = MatchInstrument(definitions, answer);
  if (!definition_) return Failed(InstrumentFault::Unknown, FaultCause::NoDefinition, kIdentify, answer);
  // An error already waiting in the queue from earlier use also surfaces here and makes
  // identification fail.
  return CheckErrorQueue(&kIdentify);
}

bool InstrumentSession::Set(const std::string& setting, double value) {
  if (!definition_) return Failed(InstrumentFault::Unknown, FaultCause::NotIdentified);
  if (setting.empty()) return Failed(InstrumentFault::NotSupported, FaultCause::NoSetting);
  const std::string command = FillSetting(setting, value);
  return Exchange(command, nullptr) && CheckErrorQueue(&command);
}

InstrumentSession::~InstrumentSession() { LeaveSafe(); }

void InstrumentSession::KeepWhatPutsBack() const {
  std::vector<std::string> commands;
  // The generator goes first because the guardian sends the commands in this order. When both are
  // empty, the empty list clears what was kept.
  for (const std::string* back : {&generatorBack_, &supplyBack_}) {
    if (!back->empty()) commands.push_back(*back);
  }
  GuardedTestSetLeaves(commands);
}

bool InstrumentSession::SetGenerator(bool on) {
  if (!definition_) return Failed(InstrumentFault::Unknown, FaultCause::NotIdentified);
  // Known to the guardian before the generator can be on.
  if (on && generatorBack_.empty() && !definition_->generatorOff.empty()) {
    // Stays noted if the command below fails: after a lost answer the generator may be on all the
    // same.
    generatorBack_ = definition_->generatorOff;
    KeepWhatPutsBack();
  }
  const bool ok = Set(on ? definition_->generatorOn : definition_->generatorOff, 0);
  // Forgotten only when the off command went out and the error queue then answered 0.
  if (!on && ok && !generatorBack_.empty()) {
    generatorBack_.clear();
    KeepWhatPutsBack();
  }
  return ok;
}

bool InstrumentSession::SetSupplyVoltage(double volts) {
  if (!definition_) return Failed(InstrumentFault::Unknown, FaultCause::NotIdentified);
  const std::string setting = FillSetting(definition_->supplyVoltage, volts);
  // The way back is known only after ReadSupplyVoltage has succeeded, so that must come before the
  // first change; otherwise nothing is noted for the supply.
  const std::string back = supplyFound_ ? FillSetting(definition_->supplyVoltage, *supplyFound_) : "";
  // Compares the finished texts, so voltages equal to two decimals count as the same. With 13.8
  // found, setting 10.8 notes the command for 13.80; setting 13.8 later yields that same text and
  // clears the note.
  if (!back.empty() && supplyBack_.empty() && setting != back) {
    supplyBack_ = back;
    KeepWhatPutsBack();
  }
  const bool ok = Set(definition_->supplyVoltage, volts);
  if (ok && !supplyBack_.empty() && setting == supplyBack_) {
    supplyBack_.clear();
    KeepWhatPutsBack();
  }
  return ok;
}

bool InstrumentSession::SentAndTaken(const std::string& command) {
  // Uses link_ directly, since Exchange would refuse after a fault. With a session timeout of 3000
  // ms each of the three steps still gets only 1000.
  const int ms = std::min(timeoutMs_, kLeaveTimeoutMs);
  if (link_.Send(command, ms) != LinkResult::Ok) return false;
  const std::string query = definition_ ? definition_->errorQuery : "SYST:ERR?";
  std::string answer;
  long code = -1;
  return link_.Send(query, ms) == LinkResult::Ok && link_.Receive(answer, ms) == LinkResult::Ok &&
         ParseScpiError(answer, code) && code == 0;
}

bool InstrumentSession::LeaveSafe() {
  if (LeftSafe()) return true;
  // What is noted stays with the guardian, which opens a connection of its own.
  if (problem_.fault == InstrumentFault::Disconnected) return false;
  for (std::string* back : {&generatorBack_, &supplyBack_}) {
    // Each command is tried by itself, so a generator that does not confirm does not keep the
    // supply from being put back.
    if (!back->empty() && SentAndTaken(*back)) back->clear();
  }
  KeepWhatPutsBack();
  return LeftSafe();
}

bool InstrumentSession::SetDeviationFilter() {
  // Identify must have matched before this. The settings go out in the definition's order and the
  // first failure stops the rest.
  for (const std::string& f : definition_->deviationFilter) {
    if (!Set(f, 0)) return false;
  }
  return true;
}

bool InstrumentSession::Query(const std::string& query, ScpiUnit unit, double low, double high, double& value) {
  std::string answer;
  if (!Exchange(query, &answer)) return false;
  double v = 0;
  // Both limits are allowed values. A deviation of "-20" parses as a number but lies below 0, so
  // it is reported as no reading. The error queue is not read here; CheckErrors does that after a
  // run of readings.
  if (!ParseScpiNumber(answer, unit, v) || v < low || v > high) {
    return Failed(InstrumentFault::Garbage, FaultCause::NotAReading, query, answer);
  }
  value = v;
  return true;
}

bool InstrumentSession::ReadDeviation(double& hz) {
  if (!definition_) return Failed(InstrumentFault::Unknown, FaultCause::NotIdentified);
  return Query(definition_->fmDeviation, ScpiUnit::Hertz, 0, kMaxDeviationHz, hz);
}

bool InstrumentSession::ReadFrequencyError(double& hz) {
  if (!definition_) return Failed(InstrumentFault::Unknown, FaultCause::NotIdentified);
  return Query(definition_->frequencyError, ScpiUnit::Hertz, -kMaxFrequencyErrorHz, kMaxFrequencyErrorHz, hz);
}

bool InstrumentSession::ReadSupplyVoltage(double& volts) {
  // Records no fault, unlike the other readings, so later commands still go out.
  if (!definition_ || definition_->supplyVoltageQuery.empty()) return false;
  if (!Query(definition_->supplyVoltageQuery, ScpiUnit::Volts, 0, kMaxSupplyVolts, volts)) return false;
  // The first reading is the voltage found, which the supply goes back to.
  if (!supplyFound_) supplyFound_ = volts;
  return true;
}

bool InstrumentSession::ReadPower(double& watts) {
  if (!definition_) return Failed(InstrumentFault::Unknown, FaultCause::NotIdentified);
  if (!definition_->powerInDbm) return Query(definition_->rfPower, ScpiUnit::Watts, 0, kMaxPowerW, watts);
  double dbm = 0;
  if (!Query(definition_->rfPower, ScpiUnit::Dbm, kMinPowerDbm, kMaxPowerDbm, dbm)) return false;
  // 30 dBm is 1 W and every 10 dB is a factor of ten: 40 dBm gives 10 to the power 1, or 10 W.
  watts = std::pow(10.0, (dbm - 30.0) / 10.0);
  return true;
}
