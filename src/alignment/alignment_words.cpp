/*
 * Turns the fixed English texts of the automatic alignment and the bench test into the configured
 * language for display. The English text itself is the lookup key: WordsOf looks a whole text up
 * in kWords, then compares it with the session's fault, and otherwise hands it back unchanged.
 * WordsWith builds on that and takes a text of several parts apart at "; ". Both ScreenWords forms
 * enter there, with or without a fault, while FaultOutcome produces the very sentence that WordsOf
 * later recognises. Nothing here changes shared state, so the calls may come in whatever order.
 */
#include "alignment/alignment_words.h"

#include <string_view>

#include "files/texts.h"
#include "ui/instrument_words.h"

namespace {

// One text as the engine says it, and the id under which Say finds its words. The view points at a
// string literal, so it stays valid for the whole run.
struct Words {
  std::string_view english;
  TextId id;
};

// Matching is exact, down to case and punctuation: an outcome reworded where it is produced must
// be reworded here too, or the screen shows it in English. Some entries hold a "; " of their own
// and are single texts, not two parts. A unit such as "kHz" has no entry and is shown as it is.
constexpr Words kWords[] = {
    {"reading the low-port block", TextId::align_words_reading_the_low_port_block},
    {"setting up the test channel and the test set", TextId::align_words_setting_up_the_test_channel_and_the_test},
    {"restoring the value found", TextId::align_words_restoring_the_value_found},
    {"reading the battery threshold block", TextId::align_words_reading_the_battery_threshold_block},
    {"reading the signal strength block", TextId::align_words_reading_the_signal_strength_block},
    {"the generator on the receive test frequency", TextId::align_words_the_generator_on_the_receive_test_freque},
    {"within tolerance", TextId::align_words_within_tolerance},
    {"the test set's readings drift apart by more than the tolerance", TextId::align_words_the_test_set_s_readings_drift_apart_by_m},
    {"the radio did not take the key command", TextId::align_words_the_radio_did_not_take_the_key_command},
    {"the radio did not take the de-key command", TextId::align_words_the_radio_did_not_take_the_de_key_comman},
    {"stopped by the technician", TextId::align_words_stopped_by_the_technician},
    {"the low-port block could not be read", TextId::align_words_the_low_port_block_could_not_be_read},
    {"the low-port block does not match its checksum; nothing written (align it by hand)", TextId::align_words_the_low_port_block_does_not_match_its_ch},
    {"the radio holds a value above 31; nothing written", TextId::align_words_the_radio_holds_a_value_above_31_nothing},
    {"the radio could not be set up for keying on its test channel", TextId::align_words_the_radio_could_not_be_set_up_for_keying},
    {"keyed-time cap reached outside tolerance", TextId::align_words_keyed_time_cap_reached_outside_tolerance},
    {"the value could not be written to the radio", TextId::align_words_the_value_could_not_be_written_to_the_ra},
    {"measurement cap reached outside tolerance", TextId::align_words_measurement_cap_reached_outside_toleranc},
    {"value found restored", TextId::align_words_value_found_restored},
    {"THE VALUE FOUND COULD NOT BE RESTORED", TextId::align_words_the_value_found_could_not_be_restored},
    {"THE GENERATOR MAY STILL BE ON", TextId::align_words_the_generator_may_still_be_on},
    {"the radio stopped answering", TextId::align_words_the_radio_stopped_answering},
    {"the battery threshold block could not be read", TextId::align_words_the_battery_threshold_block_could_not_be},
    {"the battery threshold block does not match its checksum; nothing written (set it by hand)", TextId::align_words_the_battery_threshold_block_does_not_mat},
    {"a threshold could not be written to the radio", TextId::align_words_a_threshold_could_not_be_written_to_the_},
    {"set to the plan's voltage", TextId::align_words_set_to_the_plan_s_voltage},
    {"the radio's reading could not be read", TextId::align_words_the_radio_s_reading_could_not_be_read},
    {"the radio's signal reading could not be found", TextId::align_words_the_radio_s_signal_reading_could_not_be_},
    {"the signal strength block could not be read", TextId::align_words_the_signal_strength_block_could_not_be_r},
    {"the signal strength block does not match its checksum; nothing written (align it by hand)", TextId::align_words_the_signal_strength_block_does_not_match},
    {"the receive test frequency is outside the radio's band", TextId::align_words_the_receive_test_frequency_is_outside_th},
    {"the radio's band could not be read", TextId::align_words_the_radio_s_band_could_not_be_read},
    {"the radio could not be tuned", TextId::align_words_the_radio_could_not_be_tuned},
    {"the setting could not be written to the radio", TextId::align_words_the_setting_could_not_be_written_to_the_},
    {"low-port modulation", TextId::align_words_low_port_modulation},
    {"receive signal strength", TextId::align_words_receive_signal_strength},
    {"battery threshold NiCd receive", TextId::align_words_battery_threshold_nicd_receive},
    {"battery threshold NiCd transmit", TextId::align_words_battery_threshold_nicd_transmit},
    {"battery threshold alkaline receive", TextId::align_words_battery_threshold_alkaline_receive},
    {"battery threshold alkaline transmit", TextId::align_words_battery_threshold_alkaline_transmit},
    {"counts", TextId::align_words_counts},
    {"RF power", TextId::align_words_rf_power},
    {"frequency error", TextId::align_words_frequency_error},
    {"FM deviation", TextId::align_words_fm_deviation},
    {"signal strength", TextId::align_words_signal_strength},
};

// The table goes first, then the fault, which may be null. The result equal to the input is how
// WordsWith sees that no words were found.
std::string WordsOf(std::string_view english, const InstrumentProblem* fault) {
  for (const Words& w : kWords) {
    if (w.english == english) return std::string(Say(w.id));
  }
  // A fault's sentence is made at run time and cannot stand in the table, so it is made again here
  // and compared. This works only while FaultOutcome uses the same ReasonFor::Record form.
  if (fault && english == InstrumentProblemSentence(*fault, ReasonFor::Record)) {
    return InstrumentProblemScreenSentence(*fault);
  }
  return std::string(english);
}

// Works from the last "; " backwards. "the value could not be written to the radio; value found
// restored" is not in the table as a whole, so each half is looked up and the two are joined by a
// space instead of the "; ".
std::string WordsWith(const std::string& english, const InstrumentProblem* fault) {
  const size_t apart = english.rfind("; ");
  // The whole text is tried before it is cut, which keeps "the radio holds a value above 31;
  // nothing written" in one piece, as its entry expects.
  if (apart == std::string::npos || WordsOf(english, fault) != english) return WordsOf(english, fault);
  // The right part follows the last separator and so holds no other, which makes one lookup
  // enough. The left part may still hold several, or be an entry with its own "; ", so it goes
  // through the whole procedure again; it is shorter each time, which ends the recursion.
  return WordsWith(english.substr(0, apart), fault) + " " + WordsOf(english.substr(apart + 2), fault);
}

}  // namespace

std::string ScreenWords(const std::string& english) { return WordsWith(english, nullptr); }

std::string ScreenWords(const std::string& english, const InstrumentProblem& fault) {
  return WordsWith(english, &fault);
}

std::string FaultOutcome(const InstrumentSession& session) {
  return InstrumentProblemSentence(session.Problem(), ReasonFor::Record);
}
