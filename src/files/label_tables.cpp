#include "files/label_tables.h"

#include <iterator>

#include "files/texts.h"

// Texts label.N.1 and option.N.1 of the .po tables; an entry with no text is empty.
static_assert(std::size(kLabelLines) <= kLabelCount && std::size(kOptionLines) <= kOptionNameCount);

LabelText GetLabel(int n) {
  if (n < 0 || n >= static_cast<int>(std::size(kLabelLines))) return LabelText();
  return LabelText(Say(kLabelLines[n][0]));
}

ValueText GetOptionName(int n) {
  ValueText name;
  if (n >= 0 && n < static_cast<int>(std::size(kOptionLines))) name = ValueText(Say(kOptionLines[n][0]));
  while (name.size() < ValueText::kCapacity) name.Append(' ');
  return name;
}
