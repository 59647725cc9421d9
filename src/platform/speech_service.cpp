// speech-dispatcher through libspeechd, loaded at run time.
// Implemented: the speaking connection with begin/end/cancel events, language, voice, rate and
// pitch, message-priority speech, cancelling our own messages, a liveness test, and voice lists
// on an abandonable connection of their own.

#include "platform/speech_service.h"

#include <poll.h>
#include <speech-dispatcher/libspeechd.h>
#include <sys/socket.h>

#include <csignal>
#include <cstdlib>
#include <mutex>

#include "platform/dynlib.h"

namespace {

// The one list of the library's functions: result, name, parameters. It is expanded twice, into
// the function pointer fields of SpeechdEntries and into the lookup table speechdSymbols, so a
// field and its symbol name cannot drift apart. A function added here becomes required, since
// loadLibrary accepts the library only when every entry resolves.
#define SPEECHD_SYMBOLS(X)                                                                   \
  X(SPDConnection*, spd_open2,                                                               \
    (const char*, const char*, const char*, SPDConnectionMode, const SPDConnectionAddress*,  \
     int, char**))                                                                           \
  X(void, spd_close, (SPDConnection*))                                                       \
  X(int, spd_say, (SPDConnection*, SPDPriority, const char*))                                \
  X(int, spd_cancel, (SPDConnection*))                                                       \
  X(int, spd_set_notification_on, (SPDConnection*, SPDNotification))                        \
  X(int, spd_set_language, (SPDConnection*, const char*))                                    \
  X(int, spd_set_synthesis_voice, (SPDConnection*, const char*))                             \
  X(int, spd_set_voice_rate, (SPDConnection*, signed int))                                   \
  X(int, spd_set_voice_pitch, (SPDConnection*, signed int))                                  \
  X(int, spd_get_voice_rate, (SPDConnection*))                                               \
  X(int, spd_get_voice_pitch, (SPDConnection*))                                              \
  X(SPDVoice**, spd_list_synthesis_voices, (SPDConnection*))                                 \
  X(void, free_spd_voices, (SPDVoice**))

struct SpeechdEntries {
  SPEECHD_SYMBOLS(DYNLIB_FIELD)
} speechd;
#define SPEECHD_SYMBOL(result, name, params) DynSymbol{#name, &speechd.name},
const DynSymbol speechdSymbols[] = {SPEECHD_SYMBOLS(SPEECHD_SYMBOL)};

constexpr const char* libraryName = "libspeechd.so.2";
constexpr const char* clientName = "folimo";

DynLib* library = nullptr;  // loaded once, kept until the end
// Null while closed. The functions that use the speaking connection test it first and answer false
// or 0.
SPDConnection* connection = nullptr;
SpeechServiceNotify notifyRoutine = nullptr;

// Guards listing and listingAbandoned, which the listing thread shares with the thread that
// abandons it.
std::mutex listingLock;
SPDConnection* listing = nullptr;  // the voice-list connection while a listing runs
// Stays set until the next SpeechServiceOpen, so a listing that begins after the abandoning gives
// up too.
bool listingAbandoned = false;

// All or nothing: when even one symbol is missing the library is closed again and the pointer goes
// back to null, so a later call tries afresh. Once it has succeeded, further calls return at the
// first line.
bool loadLibrary() {
  if (library != nullptr) return true;
  library = DynLibOpen(libraryName);
  if (library == nullptr) return false;
  if (DynLibResolve(library, speechdSymbols, std::size(speechdSymbols)) != std::size(speechdSymbols)) {
    DynLibClear(speechdSymbols, std::size(speechdSymbols));
    DynLibClose(library);
    library = nullptr;
    return false;
  }
  return true;
}

SPDConnection* connect(const char* purpose, SPDConnectionMode mode, bool startService) {
  char* error = nullptr;
  SPDConnection* opened =
      speechd.spd_open2(clientName, purpose, nullptr, mode, nullptr, startService ? 1 : 0, &error);
  // The error text is allocated by the library and belongs to the caller; free accepts the null
  // that is left when there was none.
  std::free(error);
  return opened;
}

// Runs on the library's thread.
void onEvent(std::size_t message, std::size_t, SPDNotificationType type) {
  // One copy, so that the pointer tested is also the pointer called.
  SpeechServiceNotify notify = notifyRoutine;
  if (notify == nullptr) return;
  if (type == SPD_EVENT_BEGIN) {
    notify(message, SpeechServiceEvent::Begin);
  } else if (type == SPD_EVENT_END) {
    notify(message, SpeechServiceEvent::End);
  } else if (type == SPD_EVENT_CANCEL) {
    notify(message, SpeechServiceEvent::Cancel);
  }
}

}  // namespace

// Replaces a connection that is already open. The order matters: the library must be loaded before
// any call through speechd, and the callbacks must be in place before the notifications are turned
// on, or the first events would find nobody to tell.
bool SpeechServiceOpen(SpeechServiceNotify notify, bool startService) {
  SpeechServiceClose();
  if (!loadLibrary()) return false;
  // A write to a socket whose other end is closed now fails with an error instead of raising a
  // signal that ends the process by default.
  std::signal(SIGPIPE, SIG_IGN);
  {
    std::lock_guard lock(listingLock);
    // Lifts an earlier abandoning, so listings may run again.
    listingAbandoned = false;
  }
  // The threaded mode gives the library a reader thread of its own, which the event callbacks
  // depend on.
  connection = connect("main", SPD_MODE_THREADED, startService);
  if (connection == nullptr) return false;
  notifyRoutine = notify;
  connection->callback_begin = onEvent;
  connection->callback_end = onEvent;
  connection->callback_cancel = onEvent;
  for (SPDNotification kind : {SPD_BEGIN, SPD_END, SPD_CANCEL}) {
    if (speechd.spd_set_notification_on(connection, kind) != 0) {
      // Without all three events the caller could wait for an end that is never reported, so a
      // partial success counts as a failure and the connection is closed.
      SpeechServiceClose();
      return false;
    }
  }
  return true;
}

bool SpeechServiceConnected() {
  if (connection == nullptr) return false;
  // The library's reader owns the socket; a look without reading tells whether the service
  // closed its end.
  pollfd look{connection->socket, POLLRDHUP, 0};
  if (poll(&look, 1, 0) < 0) return false;
  return (look.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) == 0;
}

// Does nothing when already closed, which lets SpeechServiceOpen call it unconditionally. The
// notify routine is cleared only after spd_close, so events that arrive during the closing can
// still reach it.
void SpeechServiceClose() {
  if (connection == nullptr) return;
  speechd.spd_close(connection);
  connection = nullptr;
  notifyRoutine = nullptr;
}

// As in the other setters, the null test comes first and keeps the library from being called while
// closed; the library's 0 for success becomes true.
bool SpeechServiceSetLanguage(const std::string& tag) {
  return connection != nullptr && speechd.spd_set_language(connection, tag.c_str()) == 0;
}

bool SpeechServiceSetVoice(const std::string& name) {
  return connection != nullptr && speechd.spd_set_synthesis_voice(connection, name.c_str()) == 0;
}

bool SpeechServiceSetRate(int rate) {
  return connection != nullptr && speechd.spd_set_voice_rate(connection, rate) == 0;
}

bool SpeechServiceSetPitch(int pitch) {
  return connection != nullptr && speechd.spd_set_voice_pitch(connection, pitch) == 0;
}

// 0 is also an ordinary rate, so it does not tell closed from normal.
int SpeechServiceRate() { return connection != nullptr ? speechd.spd_get_voice_rate(connection) : 0; }

int SpeechServicePitch() { return connection != nullptr ? speechd.spd_get_voice_pitch(connection) : 0; }

std::size_t SpeechServiceSay(const std::string& text) {
  if (connection == nullptr) return 0;
  int message = speechd.spd_say(connection, SPD_MESSAGE, text.c_str());
  // The library answers a negative number on failure; that becomes 0, which is no message number.
  return message > 0 ? static_cast<std::size_t>(message) : 0;
}

bool SpeechServiceCancel() { return connection != nullptr && speechd.spd_cancel(connection) == 0; }

// Works on a short-lived blocking connection, so a slow answer does not hold up the speaking one,
// and never starts the service. The result is emptied first, so a failure leaves no old voices in
// it.
bool SpeechServiceListVoices(std::vector<SpeechServiceVoice>& voices) {
  voices.clear();
  if (!loadLibrary()) return false;
  SPDConnection* own = connect("voices", SPD_MODE_SINGLE, false);
  if (own == nullptr) return false;
  {
    std::lock_guard lock(listingLock);
    // Testing the flag and publishing the connection under one lock leaves no gap: an abandoning
    // thread either finds the connection to shut down, or has set the flag that is seen here.
    if (listingAbandoned) {
      speechd.spd_close(own);
      return false;
    }
    listing = own;
  }
  SPDVoice** list = speechd.spd_list_synthesis_voices(own);
  {
    std::lock_guard lock(listingLock);
    // Withdrawn before spd_close below, so the abandoning thread cannot shut down a socket number
    // that is already closed and perhaps in use again.
    listing = nullptr;
  }
  // The array ends with a null pointer. Missing fields become empty strings, since a std::string
  // must not be built from null.
  for (std::size_t i = 0; list != nullptr && list[i] != nullptr; ++i) {
    const SPDVoice& voice = *list[i];
    voices.push_back({voice.name ? voice.name : "", voice.language ? voice.language : "",
                      voice.variant ? voice.variant : ""});
  }
  if (list != nullptr) speechd.free_spd_voices(list);
  speechd.spd_close(own);
  return list != nullptr;
}

void SpeechServiceAbandonListing() {
  std::lock_guard lock(listingLock);
  listingAbandoned = true;
  // The listing thread wakes with an error from its read and closes the connection itself.
  if (listing != nullptr) shutdown(listing->socket, SHUT_RDWR);
}
