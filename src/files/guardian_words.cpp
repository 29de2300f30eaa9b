/*
 * Picks the sentence for the step at which starting the guardian failed and fills in the system's
 * reason.
 */
#include "files/guardian_words.h"

#include <cstring>

#include "base/terminal_text.h"
#include "files/texts.h"

std::string GuardianProblemSentence(const GuardianProblem& problem) {
  // Taken over at once, since a later strerror call may overwrite its text.
  const std::string reason = TerminalText(std::strerror(problem.err));
  switch (problem.step) {
    case GuardianStep::None:
      break;
    case GuardianStep::SharedMemory:
      return SayUtf8(TextId::guardian_no_shared_memory, {{"reason", reason}});
    case GuardianStep::Socket:
      return SayUtf8(TextId::guardian_no_socket, {{"reason", reason}});
    case GuardianStep::Fork:
      return SayUtf8(TextId::guardian_no_fork, {{"reason", reason}});
  }
  return "";
}
