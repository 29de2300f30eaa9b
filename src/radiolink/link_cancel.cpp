#include "radiolink/link_cancel.h"

#include "radiolink/radio_memory_map.h"
#include "screen/keyboard.h"

namespace {

struct LinkCancelState {
  // Whether the exchange begun last may be left unmade, and whether it keys on.
  bool mayBeLeftUnmade = false;
  bool keysOn = false;
  // An attempt of it began once the end was asked for.
  bool triedWhileEnding = false;
  // Inside an EndKeepsLinkWork.
  bool kept = false;
  // Since the end was asked for: the last exchange went unanswered, some
  // were made, one was answered.
  bool lastUnanswered = false;
  bool madeWhileEnding = false;
  bool answeredWhileEnding = false;
};
LinkCancelState gCancel;

}  // namespace

bool MayBeLeftUnmade(uint16_t opcode) {
  switch (opcode) {
    case kWriteOpcode:
    case kWriteXOpcode:
    case kKeyOpcode:
    case kResetOpcode:
    // The PC's side changes speed after it whether it went out or not: left
    // unmade, the two sides would no longer hear each other.
    case kSpeedOpcode:
      return false;
    default:
      return true;
  }
}

bool LinkCancelRequested(uint16_t opcode, bool keysOn) {
  gCancel.mayBeLeftUnmade = MayBeLeftUnmade(opcode);
  gCancel.keysOn = keysOn;
  gCancel.triedWhileEnding = false;
  return QuietWaitCancelRequested();
}

bool QuietWaitCancelRequested() {
  return (gCancel.mayBeLeftUnmade && EscapeTypedSinceKeyWait()) || EndCancelsExchange();
}

bool EndCancelsExchange() {
  // A program on its way out never keys the transmitter, not even in its own end.
  return EndingProgram() && (gCancel.keysOn || (gCancel.mayBeLeftUnmade && !gCancel.kept));
}

int ExchangeAttemptsAllowed(int usual) { return UnansweredWhileEnding() ? 1 : usual; }

void NoteAttemptBegun() { gCancel.triedWhileEnding = gCancel.triedWhileEnding || EndingProgram(); }

void NoteExchangeAnswered(bool answered) {
  // Attempts made before the end say nothing of what the radio does since.
  if (!gCancel.triedWhileEnding) return;
  gCancel.lastUnanswered = !answered;
  gCancel.madeWhileEnding = true;
  gCancel.answeredWhileEnding = gCancel.answeredWhileEnding || answered;
}

bool UnansweredWhileEnding() { return EndingProgram() && gCancel.lastUnanswered; }

bool SilentSinceEndAsked() { return EndingProgram() && gCancel.madeWhileEnding && !gCancel.answeredWhileEnding; }

EndKeepsLinkWork::EndKeepsLinkWork(bool keep) : saved_(gCancel.kept) {
  gCancel.kept = gCancel.kept || keep;
}

EndKeepsLinkWork::~EndKeepsLinkWork() { gCancel.kept = saved_; }

void ResetLinkCancelState() { gCancel = LinkCancelState{}; }
