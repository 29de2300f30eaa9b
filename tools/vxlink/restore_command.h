// vxlink restore: an archived block of radio memory back into its radio.
#pragma once

#include <string>

#include "link_session.h"

// Checks FILE before the radio is touched, then restores it. The exit code:
// 0 restored (or already there), 1 the radio link failed or the radio does
// not hold what was written, 2 a device error, 3 the file cannot be read,
// is no archive the program writes or does not match its checksum, or what
// the radio holds could not be archived first, 4 the archive belongs to
// another radio or another place in this one.
// What was done is kept in the service record at recordPath ("" for the
// default), in a visit of its own.
int RunRestore(const LinkOptions& options, const std::string& file, bool forceSerial, const std::string& recordPath);
