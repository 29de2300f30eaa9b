// Outside text (a path or name from the command line, the environment or the
// system) made fit to be written to a terminal.
#pragma once

#include <string>
#include <string_view>

// text with every byte a terminal could take for a control replaced by '?':
// C0 controls, DEL, the C1 controls whether raw or as UTF-8 (a terminal
// reads U+009B as CSI), and any byte that is not part of a well-formed UTF-8
// letter. Printable ASCII and UTF-8 letters are kept as they are.
std::string TerminalText(std::string_view text);
