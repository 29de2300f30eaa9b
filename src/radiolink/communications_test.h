// The link check of the computer configuration (F3 COMM TEST).
#pragma once

// Stop, a read of the radio's identity block, reset; shows status 33 "Radio
// Communications OK." or 34 "Radio Communications Failed.". True when the
// radio answered both. The radio is left reset, at 1200 bits per second.
bool CommunicationsTest();
