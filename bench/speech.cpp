// The voice's hot paths: a key's spoken echo reaching the sound device, number words, and the
// start of the speech front-end. Reads the installed voice data; settings go to a scratch home.
//   key-to-sound  from the key entering the queue to the first sample of its echo leaving the
//                 playback callback (SDL device; the dummy driver when no other is chosen)
//   number words  real-time factor of joining number recordings (instant device)

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "audio/wave.h"
#include "console/keyboard.h"
#include "console/suite_ini.h"
#include "console/window.h"
#include "platform/audio_out.h"
#include "speech/speech.h"
#include "speech/spoken_numbers.h"
#include "tradutor/numbers.h"

namespace {

void scratchHome() {
  static bool made = false;
  if (made) return;
  made = true;
  std::filesystem::path home = std::filesystem::temp_directory_path() / ("bench-speech-" + std::to_string(::getpid()));
  for (const char* sub : {"root", "config", "sys"}) std::filesystem::create_directories(home / sub);
  setenv("TECORA_ROOT", (home / "root").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  setenv("TECORA_SYSDIR", (home / "sys").c_str(), 1);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  SuiteIniWrite("TRADUTOR", "DIRLETRAS", "c:\\kalimu\\som\\letras");
}

std::int64_t nowNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void KeyToSound(benchmark::State& state) {
  scratchHome();
  AudioOutUseInstant(false);
  SpeechInit(3, "");
  for (auto _ : state) {
    std::int64_t pressed = nowNanos();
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
  scratchHome();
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
  scratchHome();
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
