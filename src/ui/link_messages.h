// The words of the radio link's notices and questions, and how the screens
// show a notice: one table, read by the screens' reporter and by vxlink's.
#pragma once

#include <array>

#include "base/popup_type.h"
#include "base/text.h"
#include "files/texts.h"
#include "radiolink/link_reporter.h"

struct NoticeShown {
  TextId line1, line2;
  bool beep, blink, clearAfter;
  // Shown at once and cleared by the next status message, not held.
  bool clearingLater;
};
const NoticeShown& NoticeShownFor(LinkNotice notice);

// The four lines of the box that asks question.
std::array<LineText, 4> QuestionLines(const Question& question);
// Its key choices.
PopupType QuestionChoices(Question::Kind kind);
