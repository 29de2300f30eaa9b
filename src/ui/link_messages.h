// The words of the radio link's notices and questions, and how the screens
// show a notice: one table, read by the screens' reporter and by vxlink's.
#pragma once

#include <array>

#include "base/popup_type.h"
#include "base/status_style.h"
#include "base/text.h"
#include "files/texts.h"
#include "radiolink/link_reporter.h"

enum class Beeps : bool { No, Yes };
// Held on the status line, or shown at once and cleared by the next status
// message (vxlink tells it at once).
enum class Holds : bool { Yes, UntilNext };

struct NoticeShown {
  TextId line1, line2;
  Beeps beep;
  Blink blink;
  ClearAfter clearAfter;
  Holds holds;
};
const NoticeShown& NoticeShownFor(LinkNotice notice);

// The four lines of the box that asks question.
std::array<LineText, 4> QuestionLines(const Question& question);
// Its key choices.
PopupType QuestionChoices(Question::Kind kind);
