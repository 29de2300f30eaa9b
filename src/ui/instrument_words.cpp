/*
 * Turns a fault in an address, a settings file, a connection or an instrument session into words
 * for a reader. An overload of Of picks the text and gathers the values for its slots. Sentence or
 * Words then chooses the language and length, and Fill puts the values in, made fit for a terminal
 * or for the screen. Nothing is kept between calls, and a fault of None gives a Reason without a
 * text.
 */
#include "ui/instrument_words.h"

#include "base/terminal_text.h"
#include "files/pc_letters.h"
#include "files/texts.h"

namespace {

// The longest path, command or test set's answer put into a reason.
constexpr size_t kMaxOutsideText = 120;
// The tighter limit that Fill sets for the command slot; the other outside texts are cut at 120.
constexpr size_t kMaxCommand = 60;

// Where the words go: a terminal takes UTF-8 letters, the screen's PC codes
// only printable ASCII of what came from outside.
enum class Place { Terminal, Screen };

// What came from outside, cut and made fit for place (anything else '?').
std::string Shown(std::string_view text, Place place, size_t most = kMaxOutsideText) {
  // Cut before it is converted, so the limit counts bytes as they came in, not the letters shown.
  text = text.substr(0, most);
  if (place == Place::Terminal) return TerminalText(text);
  std::string shown;
  for (const char c : text) shown += c >= 0x20 && c < 0x7F ? c : '?';
  return shown;
}

// A reason's texts and the values of their slots; file, key, detail and
// command as they came.
struct Reason {
  // none stands for no fault, and Sentence answers it with an empty string.
  TextId sentence = TextId::none;
  TextId words = TextId::none;  // none: the sentence is short enough everywhere
  std::string file, line, key, low, high, detail, command, answer, ms, address, com;
};

// For faults whose texts need no values, so the slots stay empty.
Reason Texts(TextId sentence, TextId words = TextId::none) {
  Reason r;
  r.sentence = sentence;
  r.words = words;
  return r;
}

// Cleaning happens here and not in Of, because the same Reason may go to a terminal or to the
// screen. For a path without a slash rfind gives npos, and npos + 1 is 0, so the whole path is the
// name; "/etc/a.toml" gives "a.toml".
std::string Fill(std::string_view text, const Reason& r, Place place) {
  // The screen names a file by its name alone.
  const std::string name = r.file.substr(r.file.rfind('/') + 1);
  // The values passed on unchanged were made in this program: numbers turned into text, an address
  // written by InstrumentAddressText, and an answer that went through PrintableAnswer.
  return FillIn(text, {{"file", Shown(r.file, place)},
                       {"name", Shown(name, place)},
                       {"line", r.line},
                       {"key", Shown(r.key, place)},
                       {"low", r.low},
                       {"high", r.high},
                       {"detail", Shown(r.detail, place)},
                       {"command", Shown(r.command, place, kMaxCommand)},
                       {"answer", r.answer},
                       {"ms", r.ms},
                       {"address", r.address},
                       {"com", r.com}});
}

std::string Sentence(const Reason& r, ReasonFor reader) {
  if (r.sentence == TextId::none) return "";
  // A record takes its text by a fixed index, so its wording does not change with the language
  // that Say uses.
  if (reader == ReasonFor::Record) return Fill(SayIn(1, r.sentence), r, Place::Terminal);
  // The text is converted from PC letters before its slots are filled; the values are already in
  // terminal form and must not be converted again.
  return Fill(pc_letters::PcToSource(Say(r.sentence)), r, Place::Terminal);
}

std::string Words(const Reason& r, size_t width) {
  std::string words = Fill(Say(r.sentence), r, Place::Screen);
  // Judged on the filled text, since a long file name or command can push a short sentence over
  // the limit. Where there is no short form, the long one is kept and cut below.
  if (words.size() > kReasonWordsWidth && r.words != TextId::none) words = Fill(Say(r.words), r, Place::Screen);
  return words.substr(0, width);
}

// As the plan's limits were always written: no trailing zeros.
std::string Short(double v) {
  // to_string writes six decimals: 2.5 comes as "2.500000" and ends as "2.5". For 30 the zeros are
  // stripped only as far as the point, which goes next, leaving "30" and not "3".
  std::string s = std::to_string(v);
  s.erase(s.find_last_not_of('0') + 1);
  if (s.back() == '.') s.pop_back();
  return s;
}

// Without a default label a compiler can warn when a new fault has no case; until it gets one it
// falls through to the empty Reason, as None does.
Reason Of(AddressFault fault) {
  switch (fault) {
    case AddressFault::None:
      break;
    case AddressFault::UnknownKind:
      return Texts(TextId::address_unknown_kind, TextId::address_unknown_kind_short);
    case AddressFault::TcpipForm:
      return Texts(TextId::address_tcpip_form, TextId::address_tcpip_form_short);
    case AddressFault::SocketPort:
      return Texts(TextId::address_socket_port, TextId::address_socket_port_short);
    case AddressFault::Vxi11Device:
      // The only address fault with a single text, which Words cuts if it is too wide.
      return Texts(TextId::address_vxi11_device);
    case AddressFault::GpibForm:
      return Texts(TextId::address_gpib_form, TextId::address_gpib_form_short);
  }
  return {};
}

// The slots are filled before the fault is looked at. A text uses those it names, so a new
// sentence can use any of them without a change here.
Reason Of(const TomlProblem& p) {
  Reason r;
  r.file = p.file;
  r.line = std::to_string(p.line);
  r.key = p.key;
  r.low = Short(p.low);
  r.high = Short(p.high);
  r.detail = p.detail;
  switch (p.fault) {
    case TomlFault::None:
      // An empty Reason, so the values gathered above are dropped.
      return {};
    case TomlFault::NotOpened:
      r.sentence = TextId::toml_not_opened, r.words = TextId::toml_not_opened_short;
      break;
    case TomlFault::Syntax:
      r.sentence = TextId::toml_syntax, r.words = TextId::toml_syntax_short;
      break;
    case TomlFault::Unreadable:
      r.sentence = TextId::toml_unreadable, r.words = TextId::toml_unreadable_short;
      break;
    case TomlFault::NotANumber:
      // Faults about a single value share one short form; only their full sentences tell them
      // apart.
      r.sentence = TextId::toml_not_a_number, r.words = TextId::toml_value_short;
      break;
    case TomlFault::NotNumbers:
      r.sentence = TextId::toml_not_numbers, r.words = TextId::toml_value_short;
      break;
    case TomlFault::NotEntries:
      r.sentence = TextId::toml_not_entries, r.words = TextId::toml_value_short;
      break;
    case TomlFault::EntryWithoutLevel:
      r.sentence = TextId::toml_entry_without_level, r.words = TextId::toml_value_short;
      break;
    case TomlFault::NoInstrument:
      r.sentence = TextId::toml_no_instrument, r.words = TextId::toml_no_instrument_short;
      break;
    case TomlFault::InstrumentIncomplete:
      r.sentence = TextId::toml_instrument_incomplete, r.words = TextId::toml_instrument_incomplete_short;
      break;
    case TomlFault::NotADate:
      r.sentence = TextId::toml_not_a_date, r.words = TextId::toml_not_a_date_short;
      break;
    case TomlFault::ControlCharacter:
      r.sentence = TextId::toml_control_character, r.words = TextId::toml_value_short;
      break;
  }
  return r;
}

// Called with the address that could not be opened, so there is no case for success. A serial GPIB
// adapter gets wording of its own, as there the adapter is what stays silent.
Reason Of(const InstrumentAddress& address) {
  Reason r;
  if (address.transport == InstrumentTransport::SerialGpib) {
    r.sentence = TextId::instrument_adapter_silent, r.words = TextId::instrument_adapter_silent_short;
  } else {
    r.sentence = TextId::instrument_no_connection, r.words = TextId::instrument_no_connection_short;
  }
  r.address = InstrumentAddressText(address);
  // Filled for any transport, though it says something only where a serial port is used.
  r.com = std::to_string(address.com);
  return r;
}

Reason Of(const InstrumentProblem& p) {
  Reason r;
  r.command = p.command;
  // The answer is made printable here, once; Fill relies on that and puts it in as it stands.
  r.answer = PrintableAnswer(p.answer);
  r.ms = std::to_string(p.timeoutMs);
  switch (p.cause) {
    case FaultCause::None:
      return {};
    case FaultCause::NoAnswer:
      r.sentence = TextId::session_no_answer, r.words = TextId::session_no_answer_short;
      break;
    case FaultCause::Dropped:
      // Without a short form: Words uses the full sentence and cuts it to the width.
      r.sentence = TextId::session_dropped;
      break;
    case FaultCause::ErrorQueueAnswer:
      r.sentence = TextId::session_error_queue_answer, r.words = TextId::session_error_queue_answer_short;
      break;
    case FaultCause::ErrorAfterCommand:
      // An error after a command and one after readings have the same short form, so on a narrow
      // line they read alike.
      r.sentence = TextId::session_error_after_command, r.words = TextId::session_error_reported_short;
      break;
    case FaultCause::ErrorAfterReadings:
      r.sentence = TextId::session_error_after_readings, r.words = TextId::session_error_reported_short;
      break;
    case FaultCause::NoDefinition:
      r.sentence = TextId::session_no_definition, r.words = TextId::session_no_definition_short;
      break;
    case FaultCause::NotIdentified:
      r.sentence = TextId::session_not_identified;
      break;
    case FaultCause::NoSetting:
      r.sentence = TextId::session_no_setting, r.words = TextId::session_no_setting_short;
      break;
    case FaultCause::NotAReading:
      r.sentence = TextId::session_not_a_reading, r.words = TextId::session_not_a_reading_short;
      break;
  }
  return r;
}

}  // namespace

// The argument's type picks the overload of Of, here and in the functions below, so a new kind of
// fault needs its own Of and its own pair of functions.
std::string AddressFaultSentence(AddressFault fault, ReasonFor reader) { return Sentence(Of(fault), reader); }
std::string TomlProblemSentence(const TomlProblem& problem, ReasonFor reader) { return Sentence(Of(problem), reader); }
std::string LinkOpenSentence(const InstrumentAddress& address, ReasonFor reader) {
  return Sentence(Of(address), reader);
}
std::string InstrumentProblemSentence(const InstrumentProblem& problem, ReasonFor reader) {
  return Sentence(Of(problem), reader);
}

std::string AddressFaultWords(AddressFault fault, size_t width) { return Words(Of(fault), width); }
std::string TomlProblemWords(const TomlProblem& problem, size_t width) { return Words(Of(problem), width); }
std::string LinkOpenWords(const InstrumentAddress& address, size_t width) { return Words(Of(address), width); }
std::string InstrumentProblemWords(const InstrumentProblem& problem, size_t width) {
  return Words(Of(problem), width);
}
// The full sentence in the screen's letters, neither shortened nor cut, so the caller has to find
// room for it. It does not go through Sentence and therefore tests for no fault itself.
std::string InstrumentProblemScreenSentence(const InstrumentProblem& problem) {
  const Reason r = Of(problem);
  return r.sentence == TextId::none ? "" : Fill(Say(r.sentence), r, Place::Screen);
}
