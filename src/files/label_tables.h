// The labels and the names of setting values that the setup, service and view
// menus show, in the language the configuration selects: the texts label.N.1
// and option.N.1 of po/*.po, numbered as the old tool's label tables.
#pragma once

#include <cstddef>
#include <string_view>

#include "base/text.h"

constexpr int kLabelCount = 178;
constexpr int kOptionNameCount = 97;

// Entry n of the LabelTable of gConfig.Language. A Language other than 2
// (Spanish) or 3 (French) reads American English; an n outside 0..177 gives
// the empty text.
LabelText GetLabel(int n);
// Entry n of the OptionNameTable of gConfig.Language, always 16 characters
// (padded with blanks); an n outside 0..96 gives 16 blanks. Languages as for
// GetLabel.
ValueText GetOptionName(int n);
// A setting value's text padded with blanks to 16, as the option names are.
ValueText PaddedOption(std::string_view text);
