// The simulated test set in the test's own process, as an instrument link:
// its answers arrive on the headless platform's clock, late ones too, so a
// slow test set or one that never answers takes no real time.
#pragma once

#include <optional>
#include <string>

#include "instrument/instrument_link.h"
#include "platform/platform.h"
#include "sim/sim_test_set.h"

class SimTestSetLink : public InstrumentLink {
 public:
  explicit SimTestSetLink(SimTestSet& set) : set_(set) {}

  LinkResult Send(std::string_view command, int) override {
    if (dropped_) return LinkResult::Disconnected;
    const TestSetReply reply = set_.Handle(std::string(command));
    if (reply.drop) dropped_ = true;
    // Half a line is no answer: the wait for its end runs out.
    pending_ = reply.unended ? std::nullopt : reply.answer;
    delayMs_ = reply.delayMs;
    return LinkResult::Ok;
  }
  LinkResult Receive(std::string& answer, int timeoutMs) override {
    if (dropped_) return LinkResult::Disconnected;
    if (!pending_ || delayMs_ > timeoutMs) {
      ThePlatform().SleepMs(timeoutMs);
      pending_.reset();
      return LinkResult::TimedOut;
    }
    ThePlatform().SleepMs(delayMs_);
    answer = *pending_;
    pending_.reset();
    return LinkResult::Ok;
  }

 private:
  SimTestSet& set_;
  std::optional<std::string> pending_;
  int delayMs_ = 0;
  bool dropped_ = false;
};
