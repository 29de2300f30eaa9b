/*
 * Turns a notice or a question of the radio link into its words and display settings. Notices are
 * looked up by position in a constant table; questions go through a switch that takes their four
 * lines from the popup table, from fixed texts, or from texts filled in with the question's own
 * blocks, radio and archive. Nothing is drawn here and no state is kept between calls.
 */
#include "ui/link_messages.h"

#include <string>

#include "ui/message_tables.h"

namespace {

// Each notice's words and how it shows, in the order of LinkNotice.
constexpr NoticeShown kNotices[] = {
    // HighSpeedRefused
    {TextId::slow_adapter_1, TextId::slow_adapter_2, Beeps::No, Blink::No, ClearAfter::No, Holds::UntilNext},
    // NoTestFrequency
    {TextId::no_test_frequency_1, TextId::no_test_frequency_2, Beeps::Yes, Blink::No, ClearAfter::No, Holds::Yes},
    // RefusedWhileKeyed
    {TextId::prompt_34_1, TextId::none, Beeps::Yes, Blink::No, ClearAfter::Pause, Holds::Yes},
    // BlockApart
    {TextId::block_apart, TextId::restore_with, Beeps::Yes, Blink::Yes, ClearAfter::No, Holds::Yes},
    // NothingWrittenOverApartBlock
    {TextId::nothing_written, TextId::restore_with, Beeps::Yes, Blink::Yes, ClearAfter::No, Holds::Yes},
    // RadioNotIdentified
    {TextId::not_identified_1, TextId::not_identified_2, Beeps::Yes, Blink::Yes, ClearAfter::No, Holds::Yes},
    // RadioNotAnswering
    {TextId::not_responding, TextId::nothing_written_2, Beeps::Yes, Blink::Yes, ClearAfter::No, Holds::Yes},
    // RadioRestarted
    {TextId::radio_restarted_1, TextId::radio_restarted_2, Beeps::Yes, Blink::Yes, ClearAfter::No, Holds::Yes},
    // PointerPastEnd
    {TextId::pointer_past_ffff, TextId::nothing_written_2, Beeps::Yes, Blink::Yes, ClearAfter::No, Holds::Yes},
    // PointerIntoBlock
    {TextId::pointer_into_block, TextId::nothing_written_2, Beeps::Yes, Blink::Yes, ClearAfter::No, Holds::Yes},
    // ControlBlockUnusable
    {TextId::control_block_unusable, TextId::nothing_written_2, Beeps::Yes, Blink::Yes, ClearAfter::No, Holds::Yes},
};
// This checks the number of rows, not their order. A row in the wrong place still compiles and
// shows another notice's words, so a new row must stand where its notice stands in LinkNotice.
static_assert(std::size(kNotices) == kLinkNoticeCount, "every notice has its row");

constexpr size_t kPopupLine = 38;
constexpr PopupNumber kRadioMustBeConnectedPopup{47};
constexpr PopupNumber kCodeplugErrorPopup{49};
constexpr PopupNumber kModelNotSupportedPopup{50};
constexpr PopupNumber kUnsupportedVersionPopup{51};
constexpr PopupNumber kWriteFailedPopup{58};

std::array<LineText, 4> FromTable(PopupNumber popup) {
  const PopupMessage m = PopupMessageText(popup);
  return {LineText(m.Lines[0]), LineText(m.Lines[1]), LineText(m.Lines[2]), LineText(m.Lines[3])};
}

// The names over two lines of the box, broken after a comma.
std::array<LineText, 4> BlocksApartLines(const std::string& names) {
  // Names of up to 38 characters stay on the second line and leave the third empty. A longer list
  // is cut at the last comma found from position 38 backwards; the comma stays on the second line
  // and the blank after it is dropped.
  std::string line2 = names, line3;
  if (line2.size() > kPopupLine) {
    const size_t cut = line2.rfind(", ", kPopupLine);
    line3 = line2.substr(cut + 2);
    line2 = line2.substr(0, cut + 1);
  }
  return {Say(TextId::blocks_apart_1), LineText(line2), LineText(line3), Say(TextId::blocks_apart_4)};
}

std::array<LineText, 4> LeftApartLines(const Question& q) {
  const std::string radio(Say(TextId::left_apart_radio));
  // The blank is added only together with a radio's name, so that without one the colon follows
  // the word directly.
  const std::string who = q.radio.empty() ? radio : radio + " " + q.radio;
  return {LineText(who + ": " + q.blocks), Say(TextId::left_apart_2),
          q.archive.empty() ? LineText(Say(TextId::left_apart_repeat)) : LineText(Say(TextId::left_apart_restore)),
          LineText(q.archive)};
}

}  // namespace

// The notice is used as an index without a check, so it must be an enumerator that has a row. The
// reference stays valid for the whole run.
const NoticeShown& NoticeShownFor(LinkNotice notice) { return kNotices[static_cast<size_t>(notice)]; }

std::array<LineText, 4> QuestionLines(const Question& q) {
  switch (q.kind) {
    case Question::RadioNotConnected: return FromTable(kRadioMustBeConnectedPopup);
    case Question::CodeplugError: return FromTable(kCodeplugErrorPopup);
    case Question::ModelNotSupported: return FromTable(kModelNotSupportedPopup);
    case Question::VersionNotSupported: return FromTable(kUnsupportedVersionPopup);
    case Question::WriteFailed: return FromTable(kWriteFailedPopup);
    case Question::BlocksApart: return BlocksApartLines(q.blocks);
    case Question::WriteOverApartBlock:
      return {Say(TextId::write_over_apart_1), Say(TextId::write_over_apart_2), Say(TextId::write_over_apart_3), ""};
    case Question::RadioGone:
      return {Say(TextId::not_responding), Say(TextId::not_checked), Say(TextId::check_radio), ""};
    case Question::OtherRadio:
      return {Say(TextId::other_radio_1), Say(TextId::other_radio_2), Say(TextId::other_radio_3),
              Say(TextId::other_radio_4)};
    case Question::BlockLeftApart: return LeftApartLines(q);
  }
  // Reached only by a kind without a case above.
  return {};
}

PopupType QuestionChoices(Question::Kind kind) {
  return OffersQuit(kind) ? PopupContinueOrAbort : PopupContinue;
}
