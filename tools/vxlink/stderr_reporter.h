// vxlink's side of the radio link's reporter: what the link would show on
// the status and prompt lines, and its popup questions, as lines on stderr;
// the errors it went on from among them, the outcome left to vxlink's own line.
// Nobody is at a keyboard: a popup is answered F10 where it offers it (give
// up), F2 where that is its only answer.
#pragma once

#include "radiolink/link_reporter.h"
#include "record/record_reporter.h"

// Installs the reporter for the link and the service record.
void InstallStderrReporter();
