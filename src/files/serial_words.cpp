/*
 * Turns a serial problem's cause into words at two lengths: a short form for the screen, built
 * with Say and SayWith, and a full sentence for the terminal, built with SayUtf8.
 * SerialProblemLine only puts the port's name before the sentence. Text from outside the program
 * passes through Printable before it fills a slot.
 */
#include "files/serial_words.h"

#include <cstring>

#include "base/terminal_text.h"
#include "files/texts.h"

namespace {

// The path comes from the command line and the reason from the system: shown,
// never sent to the terminal as control bytes.
std::string Printable(const std::string& text) { return TerminalText(text); }

// Expects the system's error number as kept in the problem; only the general "cannot open" texts
// use it.
std::string Reason(int err) { return Printable(std::strerror(err)); }

}  // namespace

std::string SerialCauseWords(const SerialProblem& problem) {
  std::string words;
  switch (problem.cause) {
    case SerialCause::None:
      return "";
    case SerialCause::NoDevice:
      words = Say(TextId::serial_no_device);
      break;
    case SerialCause::Missing:
      words = Say(TextId::serial_missing);
      break;
    case SerialCause::NoPermission:
      // FillIn puts values in unchanged, so the group name has to be made printable before it goes
      // in.
      words = SayWith(TextId::serial_no_permission, {{"group", Printable(problem.group)}});
      break;
    case SerialCause::InUse:
      words = Say(TextId::serial_in_use);
      break;
    case SerialCause::NotSerial:
      words = Say(TextId::serial_not_serial);
      break;
    case SerialCause::NoPort:
      words = Say(TextId::serial_no_port);
      break;
    case SerialCause::Lost:
      words = Say(TextId::serial_lost);
      break;
    case SerialCause::CannotOpen:
      words = SayWith(TextId::serial_cannot_open, {{"reason", Reason(problem.err)}});
      break;
  }
  // Cut after filling in, because a group name or a system reason can be of any length; a long one
  // loses its end.
  return words.substr(0, 37);
}

std::string SerialProblemSentence(const SerialProblem& problem) {
  const std::string device = Printable(problem.path);
  switch (problem.cause) {
    case SerialCause::None:
      return "";
    case SerialCause::NoDevice:
      return SayUtf8(TextId::serial_no_device_sentence);
    case SerialCause::Missing:
      return SayUtf8(TextId::serial_missing_sentence, {{"device", device}});
    case SerialCause::NoPermission:
      return SayUtf8(TextId::serial_no_permission_sentence, {{"device", device}, {"group", Printable(problem.group)}});
    case SerialCause::InUse:
      return SayUtf8(TextId::serial_in_use_sentence, {{"device", device}});
    case SerialCause::NotSerial:
      return SayUtf8(TextId::serial_not_serial_sentence, {{"device", device}});
    case SerialCause::Lost:
      return SayUtf8(TextId::serial_lost_sentence, {{"device", device}});
    // These two have no sentence of their own here and fall to the general one below, which gives
    // the system's reason. The short form does have separate words for NoPort.
    case SerialCause::NoPort:
    case SerialCause::CannotOpen:
      break;
  }
  return SayUtf8(TextId::serial_cannot_open_sentence, {{"device", device}, {"reason", Reason(problem.err)}});
}

std::string SerialProblemLine(int com, const SerialProblem& problem) {
  const std::string sentence = SerialProblemSentence(problem);
  // An empty sentence gives an empty line, without a lone "COM1: ". Any com other than 2 is named
  // COM1.
  return sentence.empty() ? "" : "COM" + std::to_string(com == 2 ? 2 : 1) + ": " + sentence;
}
