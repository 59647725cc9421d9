// The sign-in's answer to an address: from the Enter that ends the address to the first sample of
// the first sentence spoken after it leaving the playback device (SDL's dummy driver unless
// another is chosen), with the built-in voice; the typed address is not echoed, so no sound is
// still playing at the Enter. A thread of the benchmark's own watches the device's block clock
// (an atomic) every 100 microseconds and keeps the first block start after the Enter.
//   enter-to-speech/preset     a provider of the presets (the table read from the data file)
//   presets/load-and-find      the table read and the address looked up, alone
// Reads the installed data; settings go to a scratch home.

#include <benchmark/benchmark.h>

#include <atomic>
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
#include "mail/presets.h"
#include "platform/audio_out.h"
#include "shell/sign_in.h"
#include "speech/speech.h"

namespace {

std::atomic<std::int64_t> enterAt{0};      // when the Enter ending the address was queued
std::atomic<std::int64_t> firstSample{0};  // the first block start seen after it
int keyWaits = 0;
bool cut = false;

// The first wait is the address typed: Enter ends it; the next one, the sign-in's next
// question, is left with Esc (the speech is cut as soon as it was heard).
void giveNextKey() {
  if (keyWaits++ == 0) {
    enterAt = BenchNowNanos();
    ConsoleQueueKey(13);
  } else {
    ConsoleQueueKey(27);
  }
}

void watchDevice(const std::atomic<bool>& running) {
  while (running) {
    const std::int64_t started = AudioOutLastBlockStart();
    if (enterAt != 0 && firstSample == 0 && started > enterAt) firstSample = started;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
}

// Cuts the speech once its first sample was heard, so that each round is short.
void cutWhenHeard(std::string_view) {
  if (firstSample == 0 || cut) return;
  cut = true;
  ConsoleQueueKey(27);
}

void EnterToSpeech(benchmark::State& state) {
  BenchScratchHome("sign-in");
  AudioOutUseInstant(false);
  SpeechInit(3, "");
  SpeechSetEchoTyped(false);
  ConsoleSetKeyWaitHook(giveNextKey);
  SpeechTraceStart();
  SpeechTraceWatch(cutWhenHeard);
  std::atomic<bool> running{true};
  std::thread watcher(watchDevice, std::cref(running));
  for (auto _ : state) {
    enterAt = 0;
    firstSample = 0;
    keyWaits = 0;
    cut = false;
    FlushKeys();
    for (char c : std::string("maria@gmail.com")) ConsoleQueueKey(static_cast<std::uint8_t>(c));
    SignIn();
    SpeechWaitDone();
    if (firstSample == 0) {
      state.SkipWithError("nothing was heard after the address (is the voice data built?)");
      break;
    }
    state.SetIterationTime(static_cast<double>(firstSample - enterAt) / 1e9);
  }
  running = false;
  watcher.join();
  SpeechTraceWatch(nullptr);
  SpeechTraceStop();
  ConsoleSetKeyWaitHook(nullptr);
  SpeechDone();
  WaveFinish();
}
BENCHMARK(EnterToSpeech)->Name("enter-to-speech/preset")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void LoadAndFind(benchmark::State& state) {
  BenchScratchHome("sign-in");
  for (auto _ : state) {
    const PresetTable table = PresetsLoad();
    benchmark::DoNotOptimize(PresetFind(table, "gmail.com"));
  }
}
BENCHMARK(LoadAndFind)->Name("presets/load-and-find")->Unit(benchmark::kMicrosecond);

}  // namespace
