// Input: what a test set answers, line after line (split at '\n'), and the
// same bytes as an instrument address. Whatever comes back, the session
// believes only numbers, tells only printable text, and ends at its first
// fault; an address is either refused or written back as one that parses.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "instrument/instrument_address.h"
#include "instrument/instrument_session.h"
#include "ui/instrument_words.h"

namespace {

class ScriptedLink : public InstrumentLink {
 public:
  explicit ScriptedLink(std::deque<std::string> answers) : answers_(std::move(answers)) {}
  LinkResult Send(std::string_view, int) override { return LinkResult::Ok; }
  LinkResult Receive(std::string& answer, int) override {
    if (answers_.empty()) return LinkResult::TimedOut;
    answer = answers_.front().substr(0, kMaxAnswerBytes);
    answers_.pop_front();
    return LinkResult::Ok;
  }

 private:
  std::deque<std::string> answers_;
};

void CheckPrintable(const std::string& text) {
  for (const char c : text) {
    if (c < 0x20 || c >= 0x7F) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::deque<std::string> lines;
  for (size_t start = 0; start <= bytes.size();) {
    const size_t end = bytes.find('\n', start);
    lines.push_back(bytes.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  InstrumentDefinition d;
  d.name = "any";
  d.identity = {"*"};
  d.receiverFrequency = "RFAN:FREQ {hz} HZ";
  d.rfPower = "MEAS:RFR:POW?";
  d.frequencyError = "MEAS:RFR:FREQ:ERR?";
  d.fmDeviation = "MEAS:AFR:FM?";
  const std::vector<InstrumentDefinition> definitions{d};
  ScriptedLink link(lines);
  InstrumentSession session(link, 100);
  double value = 0;
  if (session.Identify(definitions) && session.SetReceiverFrequency(435.2e6) && session.ReadDeviation(value)) {
    if (!std::isfinite(value)) __builtin_trap();
  }
  CheckPrintable(session.Identity());
  CheckPrintable(InstrumentProblemSentence(session.Problem()));
  CheckPrintable(InstrumentProblemWords(session.Problem()));
  if (session.Fault() != InstrumentFault::None && session.ReadDeviation(value)) __builtin_trap();

  InstrumentAddress address;
  AddressFault why = AddressFault::None;
  if (ParseInstrumentAddress(bytes, address, why)) {
    InstrumentAddress again;
    if (!ParseInstrumentAddress(InstrumentAddressText(address), again, why)) __builtin_trap();
    CheckPrintable(InstrumentAddressText(address));
  }
  return 0;
}
