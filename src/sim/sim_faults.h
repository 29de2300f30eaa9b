// Faults the simulated radio and its interface box can be told to make.
// Requests are numbered from 1 in the order the PC starts them (each lead
// byte it sends), retries included, so a fault can hit the third attempt of
// an exchange or the second chunk of a block.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class FaultKind : uint8_t {
  CorruptReply,   // one reply character arrives changed (checksum failure)
  ReplyParity,    // one reply character arrives with a parity error
  ReplyFraming,   // one reply character arrives with a framing error
  TruncateReply,  // the reply stops after `position` characters
  Nak,            // the radio refuses the request (header byte 1 = 0x25)
  NoReply,        // the radio ignores the request
  DropEcho,       // the interface box does not loop one character back
  CorruptEcho,    // the echo of one character arrives changed
  EchoParity,     // the echo of one character has a parity error
  Busy,           // another talker keeps the bus busy
  Dead,           // the radio goes dead, then comes back as after power-on
  ShortReply,     // the reply carries only `position` data bytes, with a checksum to match
  StaleReply,     // the radio answers with its reply to the request before
  DuplicateReply, // the reply comes again as the first answer to the next request
  Misaddressed,   // the reply names another address (`position` on), with a checksum to match
  WrongSpeed,     // the reply goes out at the other speed than the request came at
  SpeedSwitch,    // the radio moves to the other speed on its own as the request begins
  Swap,           // the radio is taken off the line for `times` requests; another comes back
  Reflash,        // the radio is dead for `times` requests and comes back with other firmware
};

struct Fault {
  FaultKind kind = FaultKind::Nak;
  // First request hit. Busy: the chatter begins once the radio has heard and
  // answered the request before it (at once for request 1).
  int request = 1;
  // Requests hit in a row; 0 = every request from then on. Busy: how long
  // the chatter lasts, in milliseconds; 0 = for ever.
  int times = 1;
  // Character of the frame hit (0 = the lead byte); TruncateReply: how many
  // characters are sent; ShortReply: how many data bytes the reply keeps;
  // DuplicateReply: milliseconds between the copy and the next request's own
  // reply; Misaddressed: how far the address named is from the one asked.
  // -1 = the kind's default.
  int position = -1;

  bool Covers(int requestNumber) const {
    return requestNumber >= request && (times == 0 || requestNumber < request + times);
  }
  int PositionOr(int fallback) const { return position < 0 ? fallback : position; }
};

// Reads "kind[:first[:times]][@position]", e.g. "nak:3", "noreply:2:5",
// "corrupt:1@11", "busy", "busy:4:3000", "dead:2:3". Kind names are those of
// FaultKindName. Returns nothing and sets error on a malformed text.
std::optional<Fault> ParseFault(std::string_view text, std::string& error);
const char* FaultKindName(FaultKind kind);
std::string DescribeFault(const Fault& fault);

// The faults armed on one radio and its interface box.
class FaultPlan {
 public:
  void Add(const Fault& fault);
  void Clear();
  // The first armed fault of this kind that covers the request.
  const Fault* Find(FaultKind kind, int requestNumber) const;
  // A busy spell due before the given request, once: each spell is used up
  // when it begins.
  std::optional<Fault> TakeBusy(int nextRequest);
  bool BusyDue(int nextRequest) const;
  const std::vector<Fault>& All() const { return faults_; }

 private:
  std::vector<Fault> faults_;
  std::vector<bool> spent_;
};
