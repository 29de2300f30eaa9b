// vxlink's side of the radio link's reporter: the link's events and
// questions as lines on stderr, in the words the screens use; the errors it
// went on from among them, the outcome left to vxlink's own line. Nobody is
// at a keyboard: a question is answered Quit where it offers that (the safe
// answer), Continue where that is its only answer.
#pragma once

#include "radiolink/link_reporter.h"
#include "record/record_reporter.h"

// Installs the reporter for the link and the service record.
void InstallStderrReporter();
