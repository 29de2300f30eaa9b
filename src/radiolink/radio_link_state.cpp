#include "radiolink/radio_link_state.h"

RadioLinkState gRadioLink;
BusStatus& gBusStatusVariable = gRadioLink.BusStatusVariable;

void ResetRadioLinkState() { gRadioLink = RadioLinkState{}; }
