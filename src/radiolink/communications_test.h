// The computer configuration's link check on the configured port.
#pragma once

// Stop, a read of the identity block, reset; shows status 33 ("Radio
// Communications OK.") or 34 ("Radio Communications Failed."). True when the
// radio answered.
bool CommunicationsTest();
