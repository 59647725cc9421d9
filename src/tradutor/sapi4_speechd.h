#pragma once
// Engine kind 4: the desktop's speech service (speech-dispatcher) in place of a SAPI 4 engine.
// The service speaks on its own; it tells us when each message begins and ends, which keeps the
// count of text still waiting and whether sound is playing.
//
// Settings: voice number n (0 counts as 1) is the n-th synthesis voice of the service,
// Brazilian Portuguese first, the last one when there are fewer; voice 1 is simply the
// service's Brazilian Portuguese voice. The rate is in words per minute (175 normal, 80 to 450
// spans the service's range), the pitch in Hz (120 normal, an octave either way spans it); a
// rate or pitch of 0 leaves the service's own default, which the user may have set.

#include <string>

#include "platform/speech_service.h"

// False when a file name is given (the service cannot speak into one), no service answers or
// the service does not say a blank within 10 s (its sound output cannot be opened, say); the
// wait keeps the window's messages flowing.
// A voice number from 2 on is chosen once the service has listed its voices, which takes it
// seconds: until then the Brazilian Portuguese voice speaks.
bool Sapi4Start(int voice, int rate, int pitch, const std::string& outputFile);
// Trims the text (Windows-1252) and queues it behind our earlier messages; nothing for an empty
// text, "." after a single digit (read as a number). Nothing either when a key is waiting and
// keys stop sound. A service that went away is looked for again once per text.
void Sapi4Speak(const std::string& text);
// queuedOnly: whether text is waiting that the service has not begun; otherwise whether any of
// ours is waiting or sounding. While it is, waits up to 20 ms for the end (a window event ends
// the wait sooner; a key already queued skips it) and posts the wake-up 2980 so that a waiting caller asks again; a service
// that went away answers false.
bool Sapi4Busy(bool queuedOnly);
// Cancels our messages at once (other clients of the service go on); busy answers false after.
void Sapi4Stop();
// Closes the connection at once; a voice listing that the service keeps waiting is left to end
// on its own.
void Sapi4Finish();

// A text as it goes to the service: at most 63999 bytes, control bytes as blanks, blanks and
// tabs trimmed, "." after a single digit; empty when nothing is to be said.
std::string Sapi4Text(const std::string& text);
// For tests: the voice chosen (empty while the service's Brazilian Portuguese voice speaks),
// and the service's scale for a rate in words per minute and a pitch in Hz.
std::string Sapi4VoiceName();
int Sapi4ServiceRate(int wordsPerMinute);
int Sapi4ServicePitch(int hertz);
// For tests: called on the service's thread with each report on one of the messages handed to
// Sapi4Speak, before the state that Sapi4Busy answers from takes it in; nullptr removes it.
void Sapi4SetReportObserver(SpeechServiceNotify observer);
