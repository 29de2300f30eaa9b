#include "files/label_tables.h"

#include <iterator>

#include "files/texts.h"

// Texts label.N.1 and option.N.1 of the .po tables; an entry with no text is empty.
static_assert(std::size(kLabelLines) <= kLabelCount && std::size(kOptionLines) <= kOptionNameCount);

LabelText GetLabel(int n) {
  if (n < 0 || n >= static_cast<int>(std::size(kLabelLines))) return LabelText();
  return LabelText(Say(kLabelLines[n][0]));
}

ValueText PaddedOption(std::string_view text) {
  ValueText name(text);
  while (name.size() < ValueText::kCapacity) name.Append(' ');
  return name;
}

ValueText GetOptionName(int n) {
  const bool inTable = n >= 0 && n < static_cast<int>(std::size(kOptionLines));
  return PaddedOption(inTable ? Say(kOptionLines[n][0]) : std::string_view());
}
