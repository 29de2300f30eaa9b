// One language's texts of the label tables, as UTF-8 source text; the tables
// check at compile time that each becomes PC characters within its capacity.
#pragma once

#include <span>
#include <string_view>

#include "files/label_tables.h"
#include "files/pc_letters.h"

struct LanguageBlock {
  std::span<const std::string_view, kLabelCount> Labels;
  std::span<const std::string_view, kOptionNameCount> OptionNames;
};

extern const LanguageBlock kEnglishBlock;
extern const LanguageBlock kSpanishBlock;
extern const LanguageBlock kFrenchBlock;

template <size_t NL, size_t NO>
constexpr bool BlockFits(const std::string_view (&labels)[NL], const std::string_view (&options)[NO]) {
  return NL == kLabelCount && NO == kOptionNameCount && pc_letters::AllFit(labels, LabelText::kCapacity) &&
         pc_letters::AllFit(options, ValueText::kCapacity);
}
