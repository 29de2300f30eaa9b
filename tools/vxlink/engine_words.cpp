/*
 * Finds the configured language's words for an English text of the engine. EngineWords tries the
 * text as a whole through WordsOf, which compares it with the English of each entry in kWords by
 * way of Matches and fills the found numbers into the other language's text. If nothing fits, the
 * text is split at its last "; " and both sides go the same way. What is left without words is
 * shown in English, made fit for a terminal.
 */
#include "engine_words.h"

#include <optional>
#include <string_view>
#include <vector>

#include "base/terminal_text.h"
#include "files/pc_letters.h"
#include "files/texts.h"
#include "ui/instrument_words.h"

namespace {

// The texts whose English is the engine's own, word for word; a {slot} in one
// stands for a number with its unit.
constexpr TextId kWords[] = {
    TextId::vxlink_words_reading_low_port_block, TextId::vxlink_words_setting_up,
    TextId::vxlink_words_restoring,              TextId::vxlink_words_reading_signal_block,
    TextId::vxlink_words_generator_on,           TextId::vxlink_words_reading_battery_block,
    TextId::vxlink_words_no_supply,              TextId::vxlink_words_keyed_on,
    TextId::vxlink_words_low_port_unread,        TextId::vxlink_words_low_port_apart,
    TextId::vxlink_words_above_31,               TextId::vxlink_words_not_set_up,
    TextId::vxlink_words_keyed_cap,              TextId::vxlink_words_value_unwritten,
    TextId::vxlink_words_within_tolerance,       TextId::vxlink_words_unreachable,
    TextId::vxlink_words_measurement_cap,        TextId::vxlink_words_restored,
    TextId::vxlink_words_not_restored,           TextId::vxlink_words_asked_to_end,
    TextId::vxlink_words_ended_by_technician,    TextId::vxlink_words_stopped,
    TextId::vxlink_words_stopped_answering,      TextId::vxlink_words_drift,
    TextId::vxlink_words_key_refused,            TextId::vxlink_words_dekey_refused,
    TextId::vxlink_words_reading_unread,         TextId::vxlink_words_signal_reading_missing,
    TextId::vxlink_words_signal_unread,          TextId::vxlink_words_signal_apart,
    TextId::vxlink_words_outside_band,           TextId::vxlink_words_band_unread,
    TextId::vxlink_words_not_tuned,              TextId::vxlink_words_setting_unwritten,
    TextId::vxlink_words_plus_one,               TextId::vxlink_words_threshold_unwritten,
    TextId::vxlink_words_warning_on,             TextId::vxlink_words_warning_off,
    TextId::vxlink_words_battery_reading_unread, TextId::vxlink_words_warning_unread,
    TextId::vxlink_words_battery_unread,         TextId::vxlink_words_battery_apart,
    TextId::vxlink_words_monitor_missing,        TextId::vxlink_words_above_supply_max,
    TextId::vxlink_words_supply_not_back,        TextId::vxlink_words_generator_left_on,
    TextId::vxlink_words_reading_checked,
    TextId::vxlink_words_set_unchecked,          TextId::vxlink_words_outside_transmit,
    TextId::vxlink_words_keyed_cap_before,       TextId::vxlink_words_not_tuned_to,
    TextId::vxlink_words_signal_strength,        TextId::vxlink_words_within_plan_limits,
    TextId::vxlink_words_outside_plan_limits,
    // The names of what is aligned or measured and the unit of counts, as
    // the screens have them.
    TextId::align_words_low_port_modulation,     TextId::align_words_receive_signal_strength,
    TextId::align_words_battery_threshold_nicd_receive, TextId::align_words_battery_threshold_nicd_transmit,
    TextId::align_words_battery_threshold_alkaline_receive, TextId::align_words_battery_threshold_alkaline_transmit,
    TextId::align_words_rf_power,                TextId::align_words_frequency_error,
    TextId::align_words_fm_deviation,            TextId::align_words_counts,
};

// Whether text is english with each {slot} standing for a run of characters
// that holds no ';' (a slot is a number, never a part of its own); the
// values found, in order, made fit for a terminal.
bool Matches(std::string_view english, std::string_view text, std::vector<TextSlot>& slots) {
  // Both must end together, so a text that merely begins like an entry does not match it.
  if (english.empty()) return text.empty();
  if (english.front() == '{') {
    const size_t close = english.find('}');
    // An opening brace that is never closed makes the entry match nothing.
    if (close == std::string_view::npos) return false;
    const std::string_view name = english.substr(1, close - 1);
    // The shortest run is tried first and grown until the rest fits. With "{n} V off" and "12 V
    // off", the run "1" fails because "2" is not a blank, then "12" succeeds. A slot holds at
    // least one character.
    for (size_t n = 1; n <= text.size() && text[n - 1] != ';'; ++n) {
      slots.push_back({name, TerminalText(text.substr(0, n))});
      if (Matches(english.substr(close + 1), text.substr(n), slots)) return true;
      // Takes the failed guess back, so slots holds just the values of the successful path, and is
      // as it was on entry when nothing fits.
      slots.pop_back();
    }
    return false;
  }
  return !text.empty() && english.front() == text.front() && Matches(english.substr(1), text.substr(1), slots);
}

std::optional<std::string> WordsOf(std::string_view english, const InstrumentProblem* fault) {
  // The first entry that fits wins, so the order of kWords matters wherever two texts could match
  // the same English.
  for (const TextId id : kWords) {
    std::vector<TextSlot> slots;
    // Language 1, English, serves as the pattern, while the words shown come from the configured
    // language. Values are tied to slot names, so a translation may place them in another order.
    if (Matches(SayIn(1, id), english, slots)) return FillIn(pc_letters::PcToSource(Say(id)), slots);
  }
  // The engine keeps a fault in its record wording. Only a text equal to that whole sentence is
  // taken for the fault, and it is then given in the wording for display.
  if (fault && fault->fault != InstrumentFault::None && english == InstrumentProblemSentence(*fault, ReasonFor::Record)) {
    return InstrumentProblemSentence(*fault);
  }
  return std::nullopt;
}

}  // namespace

std::string EngineWords(const std::string& english, const InstrumentProblem* fault) {
  // The whole text comes before any split, so an entry that has "; " within it can still be found.
  if (const std::optional<std::string> words = WordsOf(english, fault)) return *words;
  // "A; B; C" is split into "A; B" and "C", and "A; B" is again tried whole before it is split
  // further. Parts are therefore looked up together only from the start of the text; "B; C" is
  // never tried. Both sides are shorter than the text, so the recursion ends.
  const size_t apart = english.rfind("; ");
  if (apart == std::string::npos) return TerminalText(english);
  return EngineWords(english.substr(0, apart), fault) + SayUtf8(TextId::vxlink_words_apart) +
         EngineWords(english.substr(apart + 2), fault);
}

std::vector<std::string> EnglishWithWords() {
  std::vector<std::string> english;
  // These are the same patterns WordsOf matches against, in the same order.
  for (const TextId id : kWords) english.emplace_back(SayIn(1, id));
  return english;
}
