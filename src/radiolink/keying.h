// Keying the radio's transmitter on its test channel, reported (the screen
// shows its transmitter line), with the three-minute transmit time-out, and
// the guard that refuses functions while the transmitter is keyed.
#pragma once

#include <optional>

// The test frequency in MHz of a model's BandCode, or nothing for a band
// without one.
std::optional<double> DefaultTestFrequency(int bandCode);

// Where a test frequency comes from: the radio's own frequency words, or the
// default of the identified model's band.
enum class FrequencyFrom : bool { ModelDefault, Radio };
enum class Transmitter : bool { Off, On };

// The test frequency of channel in MHz. From the radio: its base frequency
// word and the channel's frequency word, to 10 kHz with halves upward (bus
// errors are on the status line); otherwise the default of the identified
// model's BandCode, or 0.0 when its band has none.
double TestFrequency(int channel, FrequencyFrom from);

// Sends the key (On) or de-key command for the test frequency of channel.
// Keyed: reported with the test frequency (the screen's transmitter line),
// the time-out started (three minutes), then two seconds' wait. De-keyed:
// reported, and the wait. A failed command is not reported as keyed or
// de-keyed (the error is on the status line); de-keying always stops the
// time-out. Keying on a model default that does not exist is refused with a
// notice, without a command.
void KeyTransmitter(Transmitter state, FrequencyFrom from, int channel);
// The de-key command alone, then two seconds' wait; the time-out and the
// screen stay as they are.
void DekeyTransmitter();
// Keys or de-keys for one measurement of the automatic alignment: the
// command and its record only, with no transmitter line and no wait (the
// test plan says how long to settle). Never keys once the program is
// ending. True when the command went through.
bool KeyForMeasurement(bool keyOn);

// The screen's transmitter counts as not keyed: the time-out stopped and no
// keying asked for. A screen starts so; a de-key begins so.
void ForgetScreenKeying();
// What the screen asks of its transmitter, keyed or not, as the next pass
// keys it or leaves it; the time-out is left as it is.
void SetScreenKeyed(bool keyed);

// True when a function may go ahead; while keyed, tells "Function Not
// Available While Keyed." for two seconds with a beep and returns false.
bool NotWhileKeyed(bool keyed);
