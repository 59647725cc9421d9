// The voice's hot paths: a key's spoken echo reaching the sound device, number words, and the
// start of the speech front-end. Reads the installed voice data; settings go to a scratch home.
//   key-to-sound  from the key entering the queue to the first sample of its echo leaving the
//                 playback callback (SDL device; the dummy driver when no other is chosen)
//   number words  real-time factor of joining number recordings (instant device)
//   engine/start  SpeechInit with the espeak-ng engine ("SAPI=S", "TIPOSAPI=5"): the first one
//                 in the process (library and voice data loaded), then each later one; beside
//                 StartFrontEnd, the same without an engine
//   engine/speak-to-sample  from EngineSpeak to the first sample leaving for the device: the
//                 instant stream (synthesis alone) and SDL's device, whose period is added
//   engine/stop-to-silence  from EngineStop while speaking to the device's first silent period
//   field-echo    a typed key's echo in the destination field of a new message (AskDestination)
//                 beside another line field (ReadLineSpoken, the name to save under), each key
//                 given when the field waits for the next one, as a typist's keys come
//   espeak-ng-library  the peer: espeak_Synth called directly, to its first samples

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <unistd.h>

#include "audio/wave.h"
#include "bench_home.h"
#include "console/keyboard.h"
#include "console/suite_ini.h"
#include "console/window.h"
#include "platform/audio_out.h"
#include "platform/dynlib.h"
#include "platform/sample_stream.h"
#include "shell/destination.h"
#include "speech/speech.h"
#include "speech/spoken_numbers.h"
#include "tradutor/engine.h"
#include "tradutor/numbers.h"
#include "widgets/line_editor.h"

namespace {

void KeyToSound(benchmark::State& state) {
  BenchScratchHome("speech");
  AudioOutUseInstant(false);
  SpeechInit(3, "");
  for (auto _ : state) {
    std::int64_t pressed = BenchNowNanos();
    ConsoleQueueKey('a');
    std::uint8_t character, extended;
    ReadKeySpoken(character, extended);
    std::int64_t sounded = AudioOutLastBlockStart();
    if (sounded < pressed) {
      state.SkipWithError("the echo made no sound (is the voice data built?)");
      break;
    }
    state.SetIterationTime(static_cast<double>(sounded - pressed) / 1e9);
  }
  SpeechDone();
  WaveFinish();
}
BENCHMARK(KeyToSound)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void NumberWords(benchmark::State& state) {
  BenchScratchHome("speech");
  AudioOutUseInstant(true);
  SpeechInit(3, "");
  AudioOutRecordStart();
  double soundSeconds = 0;
  for (auto _ : state) {
    SpeakNumberWords(NumberToWords(987654), false);
    state.PauseTiming();
    for (const auto& block : AudioOutPlayed()) soundSeconds += block.bytes.size() / 11025.0;
    AudioOutRecordStart();
    state.ResumeTiming();
  }
  AudioOutRecordStop();
  if (soundSeconds == 0) state.SkipWithError("no number recordings (is the voice data built?)");
  state.counters["realtime_factor"] =
      benchmark::Counter(soundSeconds, benchmark::Counter::kIsRate);
  SpeechDone();
  WaveFinish();
}
BENCHMARK(NumberWords)->Unit(benchmark::kMicrosecond);

void StartFrontEnd(benchmark::State& state) {
  BenchScratchHome("speech");
  AudioOutUseInstant(true);
  for (auto _ : state) {
    SpeechInit(3, "");
    state.PauseTiming();
    SpeechDone();
    state.ResumeTiming();
  }
  WaveFinish();
}
BENCHMARK(StartFrontEnd)->Unit(benchmark::kMillisecond);

// ---- the espeak-ng engine ("SAPI=S", "TIPOSAPI=5") ----

constexpr const char* prompt = "Tecle a op\xe7\xe3o desejada, ou F1 para ajuda.";

void engineSettings(bool on) {
  SuiteIniWrite("TRADUTOR", "SAPI", on ? "S" : "N");
  SuiteIniWrite("SERVFALA", "TIPOSAPI", "5");
}

void SpeechInitWithEngine(benchmark::State& state) {
  BenchScratchHome("speech");
  engineSettings(true);
  for (auto _ : state) {
    std::int64_t begun = BenchNowNanos();
    SpeechInit(3, "");
    state.SetIterationTime(static_cast<double>(BenchNowNanos() - begun) / 1e9);
    if (!SpeechEngineStarted()) state.SkipWithError("espeak-ng did not start");
    SpeechDone();
  }
  engineSettings(false);
}
BENCHMARK(SpeechInitWithEngine)->Name("engine/start/first")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SpeechInitWithEngine)->Name("engine/start/again")->UseManualTime()->Unit(benchmark::kMillisecond);

void SpeakToSample(benchmark::State& state) {
  BenchScratchHome("speech");
  SampleStreamUseInstant(state.range(0) == 0);
  if (!EngineStart(1, 0, 0, 5, "")) state.SkipWithError("espeak-ng did not start");
  for (auto _ : state) {
    std::int64_t begun = BenchNowNanos();
    EngineSpeak(prompt);
    std::int64_t first = 0;
    while ((first = SampleStreamFirstSampleAt()) < begun) std::this_thread::yield();
    state.SetIterationTime(static_cast<double>(first - begun) / 1e9);
    EngineStop();
  }
  EngineFinish();
}
BENCHMARK(SpeakToSample)->Name("engine/speak-to-sample/instant")->Arg(0)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(SpeakToSample)->Name("engine/speak-to-sample/device")->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

void StopToSilence(benchmark::State& state) {
  BenchScratchHome("speech");
  SampleStreamUseInstant(false);
  if (!EngineStart(1, 0, 0, 5, "")) state.SkipWithError("espeak-ng did not start");
  SampleStreamRecordStart();
  for (auto _ : state) {
    state.PauseTiming();
    std::size_t before = SampleStreamPlayedCount();
    EngineSpeak(prompt);
    while (SampleStreamPlayedCount() < before + 2048) std::this_thread::yield();
    state.ResumeTiming();
    std::int64_t stopped = BenchNowNanos();
    EngineStop();
    std::int64_t silent = 0;
    while ((silent = SampleStreamSilentAfterPurgeAt()) < stopped) std::this_thread::yield();
    state.SetIterationTime(static_cast<double>(silent - stopped) / 1e9);
  }
  state.counters["period_ms"] = 1000.0 * SampleStreamPeriod() / 22050;
  EngineFinish();
}
BENCHMARK(StopToSilence)->Name("engine/stop-to-silence/device")->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- key to echo in a field: the destination field of a new message beside another line field ----

constexpr int KeysPerField = 20;
constexpr std::uint8_t KeyEnter = 13;

// The typist, run each time the field waits for a key: notes when the last key's echo began
// to sound, then gives the next key (letters, then Enter).
struct Typist {
  int given = 0;
  std::int64_t pressed = 0;
  double total = 0;
  int heard = 0;
  bool silent = false;
};
Typist typist;

void nextKey() {
  if (typist.pressed != 0) {
    // The echo's first block may still be on its way to the device.
    const std::int64_t limit = BenchNowNanos() + 1'000'000'000;
    while (AudioOutLastBlockStart() < typist.pressed && BenchNowNanos() < limit) {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    const std::int64_t sounded = AudioOutLastBlockStart();
    if (sounded < typist.pressed) typist.silent = true;
    typist.total += static_cast<double>(sounded - typist.pressed) / 1e9;
    ++typist.heard;
  }
  if (typist.given < KeysPerField) {
    typist.pressed = BenchNowNanos();
    ConsoleQueueKey(static_cast<std::uint8_t>('a' + typist.given % 26));
    ++typist.given;
  } else {
    typist.pressed = 0;
    ConsoleQueueKey(KeyEnter);
  }
}

template <typename Field>
void keyToEcho(benchmark::State& state, Field field) {
  BenchScratchHome("speech");
  AudioOutUseInstant(false);
  SpeechInit(3, "");
  ConsoleSetKeyWaitHook(nextKey);
  double total = 0;
  int heard = 0;
  for (auto _ : state) {
    typist = Typist{};
    ConsoleClearScreen();
    field();
    // The prompt is said before the field waits: wait for silence so the next round starts alike.
    SpeechWaitDone();
    if (typist.silent) {
      state.SkipWithError("an echo made no sound (is the voice data built?)");
      break;
    }
    total += typist.total;
    heard += typist.heard;
    state.SetIterationTime(typist.total / typist.heard);
  }
  ConsoleSetKeyWaitHook(nullptr);
  state.counters["keys"] = heard;
  state.counters["echo_ms"] = heard > 0 ? 1000 * total / heard : 0;
  SpeechDone();
  WaveFinish();
}

void DestinationField(benchmark::State& state) {
  keyToEcho(state, [] { AskDestination(); });
}
void OtherLineField(benchmark::State& state) {
  keyToEcho(state, [] { ReadLineSpoken(); });
}

BENCHMARK(DestinationField)->Name("field-echo/destination")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);
BENCHMARK(OtherLineField)->Name("field-echo/save-name")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

// ---- the peer: the library alone (it takes over the library's sample callback, so it runs last) ----

using SynthCallback = int(short*, int, void*);
#define PEER_SYMBOLS(X)                                                                        \
  X(int, espeak_Initialize, (int, int, const char*, int))                                      \
  X(void, espeak_SetSynthCallback, (SynthCallback*))                                           \
  X(int, espeak_SetVoiceByName, (const char*))                                                 \
  X(int, espeak_Synth, (const void*, std::size_t, unsigned, int, unsigned, unsigned, unsigned*, void*))
struct PeerEntries {
  PEER_SYMBOLS(DYNLIB_FIELD)
} peer;
#define PEER_SYMBOL(result, name, params) DynSymbol{#name, &peer.name},
const DynSymbol peerSymbols[] = {PEER_SYMBOLS(PEER_SYMBOL)};

std::int64_t firstSamples = 0;

int firstOnly(short*, int count, void*) {
  if (count > 0 && firstSamples == 0) firstSamples = BenchNowNanos();
  return 1;  // enough: the rest of the text is not made
}

void LibraryFirstSamples(benchmark::State& state) {
  DynLib* library = DynLibOpen("libespeak-ng.so.1");
  if (library == nullptr || DynLibResolve(library, peerSymbols, std::size(peerSymbols)) != std::size(peerSymbols)) {
    state.SkipWithError("no espeak-ng library");
    return;
  }
  peer.espeak_Initialize(2, 20, nullptr, 0x8000);
  peer.espeak_SetVoiceByName("roa/pt-BR");
  peer.espeak_SetSynthCallback(firstOnly);
  const std::string utf8 = "Tecle a op\xc3\xa7\xc3\xa3o desejada, ou F1 para ajuda.";
  for (auto _ : state) {
    firstSamples = 0;
    std::int64_t begun = BenchNowNanos();
    peer.espeak_Synth(utf8.c_str(), utf8.size() + 1, 0, 1, 0, 1, nullptr, nullptr);
    state.SetIterationTime(static_cast<double>(firstSamples - begun) / 1e9);
  }
  DynLibClose(library);
}
BENCHMARK(LibraryFirstSamples)->Name("espeak-ng-library/first-samples")->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

// The key reads open the console window; ConsoleClose ends the run through the console's own
// end instead of leaving the window waiting to be closed.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ConsoleClose();
}
