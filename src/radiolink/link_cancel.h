// Esc typed while the link works ends the link work the technician is
// waiting for: the exchanges not yet begun are not made, and a wait for a
// busy bus to go quiet, before anything of its request is sent, ends at once.
// Exchanges that write radio memory, key or de-key the transmitter, reset
// the radio or change its speed always go out, so a block and its checksum are written whole and
// the way out of a radio screen is never cut short.
//
// An end of the program asked for (a signal, a lost terminal, the
// critical-error box's "terminate") cancels the same link work wherever it
// runs, and sooner: an exchange that may be left unmade stops at its next
// attempt and gets no bus recovery, and a key-on is never sent. Only the
// work an EndKeepsLinkWork names still reads the radio (the way out: de-key,
// settle, reset; the read-back of a write already sent), and once the end
// has begun an exchange the radio left unanswered makes the ones after it
// single attempts, so that a radio gone silent cannot hold the end.
#pragma once

#include <cstdint>

// False for the exchanges that always go out once begun: memory writes,
// key commands, the reset and the speed change.
bool MayBeLeftUnmade(uint16_t opcode);
// Called as an exchange with this opcode begins (keysOn: it is a key-on):
// true when it is not to be made, for Esc typed since the program last
// waited for a key or for an end asked for. Looks at the keyboard without
// waiting.
bool LinkCancelRequested(uint16_t opcode, bool keysOn = false);
// The same for the exchange begun last, while it waits for a quiet bus.
bool QuietWaitCancelRequested();
// For the exchange begun last, before another attempt of it or a bus
// recovery after it: true when an end asked for cancels it.
bool EndCancelsExchange();

// The attempts the exchange begun now may make, out of `usual`.
int ExchangeAttemptsAllowed(int usual);
// An attempt of the exchange begun last goes out.
void NoteAttemptBegun();
// The outcome of the exchange begun last, once made: answered (a reply, a
// refusal too) or not, after all its attempts.
void NoteExchangeAnswered(bool answered);
// True while the program ends and the last exchange tried since it was
// asked to went unanswered.
bool UnansweredWhileEnding();
// True while the program ends, once exchanges were tried since it was asked
// to and the radio answered none of them.
bool SilentSinceEndAsked();

// While one lives, an end asked for does not cancel the link work: the
// program's own way out, the guardian's rescue, the read-back that verifies
// a write already sent.
class EndKeepsLinkWork {
 public:
  // keep false: nothing kept (the work may be cancelled as any other).
  explicit EndKeepsLinkWork(bool keep = true);
  ~EndKeepsLinkWork();
  EndKeepsLinkWork(const EndKeepsLinkWork&) = delete;
  EndKeepsLinkWork& operator=(const EndKeepsLinkWork&) = delete;

 private:
  bool saved_;
};

// No exchange begun yet, none unanswered, and no link work kept from an end.
void ResetLinkCancelState();
