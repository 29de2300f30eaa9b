#include "files/label_tables.h"

#include "files/configuration.h"
#include "files/language_block.h"

namespace {

// The configuration file is not range-checked on load, so any Language may
// arrive here; anything unknown reads the first block rather than past the end.
const LanguageBlock& CurrentBlock() {
  switch (gConfig.Language) {
    case 2: return kSpanishBlock;
    case 3: return kFrenchBlock;
    default: return kEnglishBlock;
  }
}

template <size_t N>
Text<N> ToText(std::string_view utf8) {
  char pc[N];
  const size_t n = pc_letters::ToPc(utf8, pc);
  return Text<N>(std::string_view(pc, n));
}

}  // namespace

LabelText GetLabel(int n) {
  if (n < 0 || n >= kLabelCount) return LabelText();
  return ToText<LabelText::kCapacity>(CurrentBlock().Labels[static_cast<size_t>(n)]);
}

ValueText GetOptionName(int n) {
  ValueText name;
  if (n >= 0 && n < kOptionNameCount) name = ToText<ValueText::kCapacity>(CurrentBlock().OptionNames[static_cast<size_t>(n)]);
  while (name.size() < ValueText::kCapacity) name.Append(' ');
  return name;
}
