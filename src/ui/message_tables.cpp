/*
 * Looks up a message's lines by its number and answers a number outside the table with empty lines
 * instead of reading past the table's end.
 */
#include "ui/message_tables.h"

#include <iterator>

#include "files/texts.h"

static_assert(std::size(kStatusLines) == kStatusMessageCount + 1 && std::size(kStatusLines[0]) == 2);
static_assert(std::size(kPromptLines) == kPromptMessageCount + 1 && std::size(kPromptLines[0]) == 2);
// Popups count from 0, so this table has no extra first row as the two above do, and popup 0 is an
// entry like the others.
static_assert(std::size(kPopupLines) == kPopupMessageCount && std::size(kPopupLines[0]) == 4);

TwoLineMessage StatusMessage(StatusNumber n) {
  if (n < 1 || n > kStatusMessageCount) return {};
  return {Say(kStatusLines[n][0]), Say(kStatusLines[n][1])};
}

TwoLineMessage PromptMessage(PromptNumber n) {
  if (n < 1 || n > kPromptMessageCount) return {};
  return {Say(kPromptLines[n][0]), Say(kPromptLines[n][1])};
}

PopupMessage PopupMessageText(PopupNumber n) {
  if (n < 0 || n >= kPopupMessageCount) return {};
  const auto& ids = kPopupLines[n];
  return {{Say(ids[0]), Say(ids[1]), Say(ids[2]), Say(ids[3])}};
}
