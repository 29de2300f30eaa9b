// The program's reporters: what the radio link, the service record and the
// file readers tell goes to the screens, and a radio identified forgets the
// codeplug changes pending. Start-up and the tests' program set-up install them.
#pragma once

void InstallProgramReporters();
