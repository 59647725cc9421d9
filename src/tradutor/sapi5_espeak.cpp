// espeak-ng in place of a SAPI 5 voice.
// Implemented: start (library, voice chosen by number, rate, stream or WAV file), asynchronous
// speaking on a synthesis thread with the samples streamed as they are made, the busy test with
// the 2980 wake-up, an immediate stop, finish.

#include "tradutor/sapi5_espeak.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <clocale>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

#include "console/keyboard.h"
#include "platform/dynlib.h"
#include "platform/events.h"
#include "platform/paths.h"
#include "platform/sample_stream.h"
#include "platform/sound_player.h"
#include "platform/text.h"
#include "platform/wav.h"
#include "tradutor/voice_order.h"

namespace {

// The library's interface, as far as it is used here.
struct EspeakVoiceEntry {
  const char* name;
  const char* languages;  // priority byte, language, NUL, ..., a final NUL
  const char* identifier;
  unsigned char gender, age, variant, spare1;
  int score;
  void* spare2;
};
using EspeakSynthCallback = int(short* samples, int count, void* events);

#define ESPEAK_SYMBOLS(X)                                                                      \
  X(int, espeak_Initialize, (int output, int bufferMilliseconds, const char* path, int options)) \
  X(void, espeak_SetSynthCallback, (EspeakSynthCallback*))                                     \
  X(const EspeakVoiceEntry**, espeak_ListVoices, (EspeakVoiceEntry*))                          \
  X(int, espeak_SetVoiceByName, (const char*))                                                 \
  X(int, espeak_SetParameter, (int parameter, int value, int relative))                        \
  X(int, espeak_Synth, (const void* text, std::size_t size, unsigned position, int positionType, \
                        unsigned endPosition, unsigned flags, unsigned* identifier, void* userData))

struct EspeakEntries {
  ESPEAK_SYMBOLS(DYNLIB_FIELD)
} espeak;
#define ESPEAK_SYMBOL(result, name, params) DynSymbol{#name, &espeak.name},
const DynSymbol espeakSymbols[] = {ESPEAK_SYMBOLS(ESPEAK_SYMBOL)};

constexpr const char* libraryName = "libespeak-ng.so.1";
constexpr int outputSynchronous = 2;
constexpr int optionDontExit = 0x8000;
constexpr int parameterRate = 1;
constexpr int positionCharacter = 1;
constexpr unsigned charactersUtf8 = 1;
// Samples reach the stream in pieces of this length, so the first leaves within a millisecond.
constexpr int pieceMilliseconds = 20;
constexpr const char* portugueseVoice = "roa/pt-BR";
constexpr int normalWordsPerMinute = 175;
constexpr int slowestWordsPerMinute = 80;
constexpr int fastestWordsPerMinute = 450;
constexpr unsigned busyWaitMilliseconds = 20;
constexpr unsigned finishPollMilliseconds = 300;

DynLib* library = nullptr;  // loaded once, kept until the end
// The library is initialised once and kept so: its shutdown waits for ever on a thread of its
// own when it was used synchronously.
int sampleRate = 0;

bool started = false;
std::string voiceName;
int wordsPerMinute = 0;
std::FILE* wavFile = nullptr;  // speaking into a file instead of the stream
std::uint32_t wavBytes = 0;

// Shared with the synthesis thread, under queueLock.
std::mutex queueLock;
std::condition_variable queueChanged;
std::deque<std::string> texts;  // UTF-8
bool synthesizing = false;
bool quitting = false;
std::thread synthesisThread;
// Bumped by every stop: a synthesis begun under an older one gives up at its next piece.
std::atomic<std::uint64_t> generation{0};
std::uint64_t synthesisGeneration = 0;  // the synthesis thread's own

bool loadLibrary() {
  if (library != nullptr) return true;
  library = DynLibOpen(libraryName);
  if (library == nullptr) return false;
  if (DynLibResolve(library, espeakSymbols, std::size(espeakSymbols)) != std::size(espeakSymbols)) {
    DynLibClear(espeakSymbols, std::size(espeakSymbols));
    DynLibClose(library);
    library = nullptr;
    return false;
  }
  return true;
}

int onSamples(short* samples, int count, void*);

// The library with its data ready; the sample rate is known from here on.
bool initialise() {
  if (sampleRate > 0) return true;
  if (!loadLibrary()) return false;
  // The library's start sets the process locale to one of its liking; the program keeps its own
  // (the window system converts the window title in it).
  const std::string locale = std::setlocale(LC_ALL, nullptr);
  int rate = espeak.espeak_Initialize(outputSynchronous, pieceMilliseconds, nullptr, optionDontExit);
  std::setlocale(LC_ALL, locale.c_str());
  if (rate <= 0) return false;
  espeak.espeak_SetSynthCallback(onSamples);
  sampleRate = rate;
  return true;
}

std::vector<EngineVoice> installedVoices() {
  std::vector<EngineVoice> voices;
  const EspeakVoiceEntry** list = espeak.espeak_ListVoices(nullptr);
  for (std::size_t i = 0; list != nullptr && list[i] != nullptr; ++i) {
    const char* languages = list[i]->languages;
    voices.push_back({list[i]->identifier, languages != nullptr && languages[0] != 0 ? languages + 1 : ""});
  }
  return PortugueseFirst(std::move(voices));
}

// The rate scale -10 .. 10 is a factor of 3 either way.
int wordsPerMinuteOf(int rate) {
  rate = std::clamp(rate, -10, 10);
  int words = static_cast<int>(std::lround(normalWordsPerMinute * std::pow(3.0, rate / 10.0)));
  return std::clamp(words, slowestWordsPerMinute, fastestWordsPerMinute);
}

// Selects the voice; answers the rate to use (0 when the voice number named no voice), or
// false when there is no voice at all.
bool chooseVoice(int voice, int& rate) {
  if (voice < 1) {
    voice = 1;
    rate = 0;
  }
  // Voice 1 needs no list of all voices (reading it takes as long as the rest of the start).
  if (voice == 1 && espeak.espeak_SetVoiceByName(portugueseVoice) == 0) {
    voiceName = portugueseVoice;
    return true;
  }
  std::vector<EngineVoice> voices = installedVoices();
  if (voices.empty()) return false;
  if (voice > static_cast<int>(voices.size())) {
    voice = 1;
    rate = 0;
  }
  voiceName = voices[static_cast<std::size_t>(voice - 1)].name;
  return espeak.espeak_SetVoiceByName(voiceName.c_str()) == 0;
}

void writeWavHeader() {
  std::uint8_t header[WavHeaderSize];
  MakeWavHeader(header, wavBytes, static_cast<std::uint32_t>(sampleRate), 1, 16);
  std::fseek(wavFile, 0, SEEK_SET);
  std::fwrite(header, 1, sizeof header, wavFile);
  std::fseek(wavFile, 0, SEEK_END);
  std::fflush(wavFile);
}

// Runs on the synthesis thread; a non-zero answer makes the library give up the text.
int onSamples(short* samples, int count, void*) {
  if (generation.load() != synthesisGeneration) return 1;
  if (samples == nullptr || count <= 0) return 0;
  if (wavFile != nullptr) {
    wavBytes += static_cast<std::uint32_t>(std::fwrite(samples, sizeof(short), static_cast<std::size_t>(count), wavFile) * sizeof(short));
    return 0;
  }
  return SampleStreamWrite(samples, static_cast<std::size_t>(count)) ? 0 : 1;
}

void onDrained() { ConsolePostWakeup(WakeEngineSpeaking); }

void synthesize() {
  for (;;) {
    std::string text;
    {
      std::unique_lock lock(queueLock);
      queueChanged.wait(lock, [] { return quitting || !texts.empty(); });
      if (quitting) return;
      text = std::move(texts.front());
      texts.pop_front();
      synthesizing = true;
      synthesisGeneration = generation.load();
    }
    int result = espeak.espeak_Synth(text.c_str(), text.size() + 1, 0, positionCharacter, 0,
                                     charactersUtf8, nullptr, nullptr);
    if (result != 0 && generation.load() == synthesisGeneration) SoundPlayerBeep();
    if (wavFile != nullptr) writeWavHeader();
    {
      std::lock_guard lock(queueLock);
      synthesizing = false;
    }
    queueChanged.notify_all();
    ConsolePostWakeup(WakeEngineSpeaking);
  }
}

bool speaking() {
  {
    std::lock_guard lock(queueLock);
    if (!texts.empty() || synthesizing) return true;
  }
  return wavFile == nullptr && SampleStreamPlaying();
}

// Control bytes become blanks: the library would read some of them as commands.
std::string speakable(const std::string& text) {
  std::string clean = text.empty() ? std::string(" ") : text;
  for (char& c : clean)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
  return Utf8FromCp1252(clean);
}

bool openOutput(const std::string& outputFile) {
  if (outputFile.empty()) return SampleStreamOpen(sampleRate, onDrained);
  wavFile = std::fopen(NativePath(outputFile).c_str(), "wb");
  if (wavFile == nullptr) return false;
  wavBytes = 0;
  writeWavHeader();
  return true;
}

void closeOutput() {
  if (wavFile != nullptr) {
    writeWavHeader();
    std::fclose(wavFile);
    wavFile = nullptr;
  } else {
    SampleStreamClose();
  }
}

}  // namespace

bool Sapi5Start(int voice, int rate, int, const std::string& outputFile) {
  assert(!started);
  if (!initialise()) return false;
  if (!chooseVoice(voice, rate) || !openOutput(outputFile)) {
    voiceName.clear();
    return false;
  }
  wordsPerMinute = wordsPerMinuteOf(rate);
  espeak.espeak_SetParameter(parameterRate, wordsPerMinute, 0);
  synthesisThread = std::thread(synthesize);
  started = true;
  return true;
}

void Sapi5Speak(const std::string& text) {
  if (!started) return;
  std::string utf8 = speakable(text);
  {
    std::lock_guard lock(queueLock);
    texts.push_back(std::move(utf8));
  }
  queueChanged.notify_all();
}

bool Sapi5Busy() {
  if (!started || !speaking()) return false;
  // A key already waiting is what the caller will act on (a stop): no reason to wait.
  if (!ConsoleKeyPressed()) EventWaitFor(busyWaitMilliseconds);
  if (!speaking()) return false;
  ConsolePostWakeup(WakeEngineSpeaking);
  return true;
}

void Sapi5Stop() {
  if (!started) return;
  {
    std::lock_guard lock(queueLock);
    ++generation;
    texts.clear();
  }
  SampleStreamPurge();  // frees a synthesis waiting for room in the stream
  std::unique_lock lock(queueLock);
  queueChanged.wait(lock, [] { return !synthesizing; });
  lock.unlock();
  SampleStreamPurge();  // a piece written just before the synthesis saw the stop
}

void Sapi5Finish() {
  if (!started) return;
  while (Sapi5Busy()) ConsoleDelay(finishPollMilliseconds);
  {
    std::lock_guard lock(queueLock);
    quitting = true;
  }
  queueChanged.notify_all();
  synthesisThread.join();
  quitting = false;
  closeOutput();
  started = false;
  voiceName.clear();
  wordsPerMinute = 0;
}

std::string Sapi5VoiceName() { return voiceName; }

int Sapi5WordsPerMinute() { return wordsPerMinute; }

std::vector<std::string> Sapi5VoiceNames() {
  std::vector<std::string> names;
  if (!started) return names;
  for (const EngineVoice& voice : installedVoices()) names.push_back(voice.name);
  return names;
}
