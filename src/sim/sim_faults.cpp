/*
 * Turns fault texts into Fault records and answers, by request number, which armed fault applies.
 * Parsing and describing work on single faults through one name table, while FaultPlan holds the
 * armed ones. Find() can be asked about the same fault repeatedly, but a busy spell is handed out
 * once through TakeBusy(), which keeps a spent mark beside each fault.
 */
#include "sim/sim_faults.h"

#include <charconv>

namespace {

struct KindName {
  FaultKind kind;
  const char* name;
};

constexpr KindName kKindNames[] = {
    {FaultKind::CorruptReply, "corrupt"},    {FaultKind::ReplyParity, "parity"},
    {FaultKind::ReplyFraming, "framing"},    {FaultKind::TruncateReply, "truncate"},
    {FaultKind::Nak, "nak"},                 {FaultKind::NoReply, "noreply"},
    {FaultKind::DropEcho, "drop-echo"},      {FaultKind::CorruptEcho, "corrupt-echo"},
    {FaultKind::EchoParity, "parity-echo"},  {FaultKind::Busy, "busy"},
    {FaultKind::Dead, "dead"},               {FaultKind::ShortReply, "short"},
    {FaultKind::StaleReply, "stale"},        {FaultKind::DuplicateReply, "duplicate"},
    {FaultKind::Misaddressed, "misaddressed"}, {FaultKind::WrongSpeed, "wrong-speed"},
    {FaultKind::SpeedSwitch, "speed-switch"}, {FaultKind::Swap, "swap"},
    {FaultKind::Reflash, "reflash"},
};

// from_chars takes a leading minus and stops quietly at the first character that does not fit, so
// both the end and the sign are checked: "12x" and "-1" fail.
bool ReadNumber(std::string_view text, int& value) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && value >= 0;
}

}  // namespace

const char* FaultKindName(FaultKind kind) {
  for (const KindName& k : kKindNames) {
    if (k.kind == kind) return k.name;
  }
  return "?";
}

std::optional<Fault> ParseFault(std::string_view text, std::string& error) {
  Fault f;
  const std::string whole(text);
  if (const size_t at = text.find('@'); at != std::string_view::npos) {
    if (!ReadNumber(text.substr(at + 1), f.position)) {
      error = "fault \"" + whole + "\": the position after @ must be a number";
      return std::nullopt;
    }
    text = text.substr(0, at);
  }
  std::string_view fields[3];
  int count = 0;
  // Each pass cuts one field off the front. "noreply:2:5" gives three fields and no rest;
  // "nak:1:2:3" leaves "3" over, which is refused below.
  while (count < 3) {
    const size_t colon = text.find(':');
    fields[count++] = text.substr(0, colon);
    if (colon == std::string_view::npos) {
      text = {};
      break;
    }
    text = text.substr(colon + 1);
  }
  if (!text.empty()) {
    error = "fault \"" + whole + "\": too many fields";
    return std::nullopt;
  }
  bool known = false;
  for (const KindName& k : kKindNames) {
    if (fields[0] == k.name) {
      f.kind = k.kind;
      known = true;
    }
  }
  if (!known) {
    error = "fault \"" + whole + "\": unknown kind \"" + std::string(fields[0]) + "\"";
    return std::nullopt;
  }
  // This must come before the third field is read: plain "busy" then lasts for ever, while
  // "busy:4:3000" replaces the 0 with 3000 ms.
  if (f.kind == FaultKind::Busy) f.times = 0;
  if (count >= 2 && (!ReadNumber(fields[1], f.request) || f.request < 1)) {
    error = "fault \"" + whole + "\": the request number must be 1 or more";
    return std::nullopt;
  }
  if (count >= 3 && !ReadNumber(fields[2], f.times)) {
    error = "fault \"" + whole + "\": the count must be a number (0 = for ever)";
    return std::nullopt;
  }
  return f;
}

std::string DescribeFault(const Fault& f) {
  std::string s = FaultKindName(f.kind);
  s += " from request " + std::to_string(f.request);
  if (f.kind == FaultKind::Busy) {
    s += f.times == 0 ? ", for ever" : ", for " + std::to_string(f.times) + " ms";
  } else {
    s += f.times == 0 ? ", every request" : ", " + std::to_string(f.times) + " request(s)";
  }
  if (f.position >= 0) s += ", character " + std::to_string(f.position);
  return s;
}

const Fault* FaultPlan::Find(FaultKind kind, int requestNumber) const {
  for (const Fault& f : faults_) {
    if (f.kind == kind && f.Covers(requestNumber)) return &f;
  }
  return nullptr;
}

// The two vectors grow and empty together, because spent_[i] belongs to faults_[i].
void FaultPlan::Add(const Fault& fault) {
  faults_.push_back(fault);
  spent_.push_back(false);
}

void FaultPlan::Clear() {
  faults_.clear();
  spent_.clear();
}

// Fault::Covers() does not fit here, since times is in milliseconds for this kind. A spell for
// request 4 is due once nextRequest is 4 or more, and stays due until it is taken.
std::optional<Fault> FaultPlan::TakeBusy(int nextRequest) {
  for (size_t i = 0; i < faults_.size(); ++i) {
    if (faults_[i].kind == FaultKind::Busy && !spent_[i] && faults_[i].request <= nextRequest) {
      spent_[i] = true;
      return faults_[i];
    }
  }
  return std::nullopt;
}

// The same test as TakeBusy() without using up the spell, so a caller looking ahead can ask
// repeatedly.
bool FaultPlan::BusyDue(int nextRequest) const {
  for (size_t i = 0; i < faults_.size(); ++i) {
    if (faults_[i].kind == FaultKind::Busy && !spent_[i] && faults_[i].request <= nextRequest) return true;
  }
  return false;
}
