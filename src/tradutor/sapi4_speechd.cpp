// speech-dispatcher in place of a SAPI 4 engine.
// Implemented: start (connection, voice by number, rate and pitch only when set), speaking at
// message priority, the waiting/sounding state from the service's begin, end and cancel
// reports, stop of our own messages, finish; a service that dies is noticed and looked for again.

#include "tradutor/sapi4_speechd.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/wave.h"
#include "console/keyboard.h"
#include "platform/events.h"
#include "platform/speech_service.h"
#include "platform/text.h"
#include "tradutor/voice_order.h"

namespace {

constexpr const char* portugueseTag = "pt-BR";
constexpr std::size_t textLimit = 63999;  // the engine's buffer, less its final zero
constexpr unsigned pendingPauseMilliseconds = 20;
constexpr unsigned busyWaitMilliseconds = 20;
constexpr int normalWordsPerMinute = 175;
constexpr int slowestWordsPerMinute = 80;
constexpr int fastestWordsPerMinute = 450;
constexpr double normalPitchHertz = 120;
constexpr int serviceScale = 100;
// A blank takes the service milliseconds; this is for a machine under load.
constexpr auto startProbeBound = std::chrono::seconds(10);
constexpr unsigned startProbePollMilliseconds = 20;

bool started = false;
int rateSetting = 0;
int pitchSetting = 0;

// Message numbers grow; the service speaks our messages in order, so the last one that began
// and the last one that ended tell what is still waiting or sounding. Written by the service's
// thread (begin, end) and by ours (sent, and all of them at a stop).
std::atomic<std::size_t> lastSent{0};
std::atomic<std::size_t> lastBegun{0};
std::atomic<std::size_t> lastEnded{0};

// The voice the listing thread chose; our thread hands it to the service before its next text.
// The thread shares this record with us, so that a listing blocked on a service that stopped
// answering can be left behind at the finish: it then writes into a record no one reads.
struct VoiceChoice {
  std::mutex lock;
  std::condition_variable listed;
  bool done = false;  // the listing thread has returned
  std::string voice;
  std::string language;
  bool toApply = false;
};
std::shared_ptr<VoiceChoice> choice = std::make_shared<VoiceChoice>();
std::thread listingThread;
// How long the finish waits for an abandoned listing to close its connection.
constexpr auto abandonedListingWait = std::chrono::milliseconds(500);

void raiseTo(std::atomic<std::size_t>& mark, std::size_t value) {
  std::size_t seen = mark.load();
  while (seen < value && !mark.compare_exchange_weak(seen, value)) {
  }
}

std::atomic<SpeechServiceNotify> reportObserver{nullptr};
std::atomic<bool> probing{false};  // the start's blank is being said: its reports are not the observer's

// Runs on the service library's thread.
void onEvent(std::size_t message, SpeechServiceEvent event) {
  if (SpeechServiceNotify observe = reportObserver.load(); observe != nullptr && !probing) observe(message, event);
  raiseTo(lastBegun, message);
  if (event != SpeechServiceEvent::Begin) raiseTo(lastEnded, message);
  ConsolePostWakeup(WakeEngineSpeaking);
}

void forgetOurMessages() {
  std::size_t sent = lastSent.load();
  raiseTo(lastBegun, sent);
  raiseTo(lastEnded, sent);
}

bool waiting(bool queuedOnly) {
  return lastSent.load() > (queuedOnly ? lastBegun.load() : lastEnded.load());
}

// A service whose sound output cannot be opened takes texts, may report that one began, and
// never ends any: speaking through it every prompt would wait for ever. The start has it say a
// blank and does not use it when the blank is not over in time.
bool serviceSpeaks() {
  probing = true;
  const std::size_t message = SpeechServiceSay(" ");
  raiseTo(lastSent, message);
  const auto end = std::chrono::steady_clock::now() + startProbeBound;
  while (message != 0 && waiting(false) && std::chrono::steady_clock::now() < end)
    ConsoleDelay(startProbePollMilliseconds);
  const bool spoken = message != 0 && !waiting(false);
  probing = false;
  return spoken;
}

void applyChosenVoice() {
  std::string voice, language;
  {
    std::lock_guard lock(choice->lock);
    if (!choice->toApply) return;
    choice->toApply = false;
    voice = choice->voice;
    language = choice->language;
  }
  SpeechServiceSetLanguage(language);
  SpeechServiceSetVoice(voice);
}

void applySettings() {
  SpeechServiceSetLanguage(portugueseTag);
  {
    std::lock_guard lock(choice->lock);
    choice->toApply = !choice->voice.empty();
  }
  applyChosenVoice();
  if (rateSetting != 0) SpeechServiceSetRate(Sapi4ServiceRate(rateSetting));
  if (pitchSetting != 0) SpeechServiceSetPitch(Sapi4ServicePitch(pitchSetting));
}

// On the listing thread: the voice-th voice, or the last when there are fewer.
void chooseListedVoice(int voice, std::shared_ptr<VoiceChoice> into) {
  std::vector<SpeechServiceVoice> listed;
  std::vector<EngineVoice> voices;
  if (SpeechServiceListVoices(listed))
    for (const SpeechServiceVoice& entry : listed) voices.push_back({entry.name, entry.language});
  voices = PortugueseFirst(std::move(voices));
  std::lock_guard lock(into->lock);
  if (!voices.empty()) {
    const EngineVoice& chosen = voices[std::min<std::size_t>(static_cast<std::size_t>(voice), voices.size()) - 1];
    into->voice = chosen.name;
    into->language = chosen.language;
    into->toApply = true;
  }
  into->done = true;
  into->listed.notify_all();
}

// The listing was told to give up; a service that stopped answering can keep it from seeing
// that (its connection is still being opened), and the finish must not wait for such a service.
void endListing() {
  if (!listingThread.joinable()) return;
  std::unique_lock lock(choice->lock);
  if (choice->listed.wait_for(lock, abandonedListingWait, [] { return choice->done; })) {
    lock.unlock();
    listingThread.join();
  } else {
    lock.unlock();
    listingThread.detach();
  }
}

}  // namespace

std::string Sapi4Text(const std::string& text) {
  std::string clean = text.substr(0, textLimit);
  for (char& c : clean)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
  clean = std::string(TrimBlanks(clean));
  if (clean.size() == 1 && clean[0] >= '0' && clean[0] <= '9') clean += '.';
  return clean;
}

bool Sapi4Start(int voice, int rate, int pitch, const std::string& outputFile) {
  assert(!started);
  if (!outputFile.empty()) return false;
  if (!SpeechServiceOpen(onEvent, true)) return false;
  rateSetting = rate;
  pitchSetting = pitch;
  lastSent = lastBegun = lastEnded = 0;
  applySettings();
  if (!serviceSpeaks()) {
    SpeechServiceClose();
    return false;
  }
  if (voice > 1) listingThread = std::thread(chooseListedVoice, voice, choice);
  started = true;
  return true;
}

void Sapi4Speak(const std::string& text) {
  std::string clean = Sapi4Text(text);
  if (clean.empty()) return;
  if (!started || (WaveKeyStops() && ConsoleKeyPressed())) return;
  if (waiting(true)) ConsoleDelay(pendingPauseMilliseconds);
  if (!SpeechServiceConnected()) {
    if (!SpeechServiceOpen(onEvent, false)) return;
    forgetOurMessages();
    applySettings();
  }
  applyChosenVoice();
  // The end report may come before the answer: the marks only rise, so the order is no matter.
  std::size_t message = SpeechServiceSay(Utf8FromCp1252(clean));
  if (message == 0) {
    Sapi4Stop();
    return;
  }
  raiseTo(lastSent, message);
}

bool Sapi4Busy(bool queuedOnly) {
  if (!started || !waiting(queuedOnly)) return false;
  if (!SpeechServiceConnected()) {
    forgetOurMessages();
    return false;
  }
  // A key already waiting is what the caller will act on (a stop): no reason to wait.
  if (!ConsoleKeyPressed()) EventWaitFor(busyWaitMilliseconds);
  if (!waiting(queuedOnly)) return false;
  ConsolePostWakeup(WakeEngineSpeaking);
  return true;
}

void Sapi4Stop() {
  if (!started) return;
  if (waiting(false)) SpeechServiceCancel();
  forgetOurMessages();
}

void Sapi4Finish() {
  if (!started) return;
  SpeechServiceAbandonListing();
  endListing();
  SpeechServiceClose();
  choice = std::make_shared<VoiceChoice>();
  started = false;
}

void Sapi4SetReportObserver(SpeechServiceNotify observer) { reportObserver = observer; }

std::string Sapi4VoiceName() {
  std::lock_guard lock(choice->lock);
  return choice->voice;
}

int Sapi4ServiceRate(int wordsPerMinute) {
  int words = std::clamp(wordsPerMinute, slowestWordsPerMinute, fastestWordsPerMinute);
  int span = words >= normalWordsPerMinute ? fastestWordsPerMinute - normalWordsPerMinute
                                           : normalWordsPerMinute - slowestWordsPerMinute;
  return (words - normalWordsPerMinute) * serviceScale / span;
}

int Sapi4ServicePitch(int hertz) {
  double octaves = std::log2(std::max(hertz, 1) / normalPitchHertz);
  return static_cast<int>(std::lround(std::clamp(octaves, -1.0, 1.0) * serviceScale));
}
