// The words of the automatic alignment and the bench test for vxlink's lines.
// The engine says its stages, outcomes and names in English, which the
// service record keeps; vxlink shows them in the configured language.
#pragma once

#include <string>

// english in the configured language, in UTF-8. An outcome of parts joined
// by "; " has the words of each part; the numbers in a text are kept as they
// are. A text without words of its own (the test set's own answer, a fault
// it told) is shown as it is, but for what a terminal could take for a
// control, shown as '?'.
std::string EngineWords(const std::string& english);
