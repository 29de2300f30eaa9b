// Stand-ins for operations whose real forms are still being built; each one
// is deleted from this file when its real definition lands.
#include "radiolink/communications_test.h"
#include "ui/status_prompt.h"

// Without the radio link the test can only fail.
bool CommunicationsTest() {
  ShowStatus(false, false, 34);
  return false;
}
