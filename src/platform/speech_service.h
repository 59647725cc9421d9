#pragma once
// The desktop's speech service (speech-dispatcher), reached through its client library, which
// is loaded at run time. One connection speaks; the service reports when each of its messages
// begins, ends or is cancelled, on the library's own thread. Voice lists, which the service can
// take seconds to make, come through a connection of their own that another thread can abandon.
// From the first open on the process ignores SIGPIPE, so a service that dies mid-sentence
// cannot end the program.

#include <cstddef>
#include <string>
#include <vector>

enum class SpeechServiceEvent { Begin, End, Cancel };
// Called on the library's thread with the message number of SpeechServiceSay.
using SpeechServiceNotify = void (*)(std::size_t message, SpeechServiceEvent event);

// Connects ("SPEECHD_ADDRESS" or the user's usual socket). startService: let the library start
// the service when none answers. False when the library is missing or no service answers.
bool SpeechServiceOpen(SpeechServiceNotify notify, bool startService);
// False when not open or when the service has gone away.
bool SpeechServiceConnected();
void SpeechServiceClose();

// Settings of this connection's messages; false when the service refused or is gone.
bool SpeechServiceSetLanguage(const std::string& tag);  // "pt-BR"
bool SpeechServiceSetVoice(const std::string& name);   // a name of SpeechServiceListVoices
bool SpeechServiceSetRate(int rate);                   // -100 .. 100, 0 the service's normal
bool SpeechServiceSetPitch(int pitch);                 // -100 .. 100, 0 the service's normal
// The rate and pitch our messages get now (the service's defaults until set); 0 when closed.
int SpeechServiceRate();
int SpeechServicePitch();
// Queues UTF-8 text at message priority (after other clients' messages, never cutting them
// off); the message number (1 or more), or 0 when refused.
std::size_t SpeechServiceSay(const std::string& text);
// Cancels this connection's messages only; other clients (a screen reader) go on.
bool SpeechServiceCancel();

struct SpeechServiceVoice {
  std::string name;
  std::string language;
  std::string variant;
};
// The synthesis voices of the service, in its order. Blocks until the service answers (seconds
// for a large synthesizer); false when it refused, is not there or the listing was abandoned.
bool SpeechServiceListVoices(std::vector<SpeechServiceVoice>& voices);
// Makes a listing in progress on another thread, or one begun before the next open, give up at
// once.
void SpeechServiceAbandonListing();
