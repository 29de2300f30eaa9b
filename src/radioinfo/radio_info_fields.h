// What the two radio information screens share: their key bar, help topic,
// heading field and the redraw of a field whose value changed.
#pragma once

#include "help/help_topics.h"
#include "ui/field_table.h"
#include "ui/menu_bar_numbers.h"

constexpr int kAdjustValuePrompt = 6;

// The underlined "RADIO INFORMATION" heading both screens put first.
FieldRecord RadioInfoHeading();

// Draws field i's value afresh, first blanking the cells of what was shown
// there before (a value of another length starts or ends elsewhere).
void RedrawFieldValue(const FieldTable& table, int i, const FieldRecord& shownBefore);
