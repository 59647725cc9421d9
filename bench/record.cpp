// Recording while the program is busy: 20 s of a spoken message (22050 Hz, 16-bit mono, eight
// buffers of 8192 bytes) recorded through SDL's disk audio driver, which reads a raw file as
// the microphone at the pace of real sound, while the program polls every 100 ms as the compose
// flow does and, between polls, writes a line on the screen and keeps sound going (played
// through the same driver):
//   RecordWhileSoundPlaysAndScreenDraws  sound queued in the background, as prompts play on
//   RecordWhileSpeakingWordByWord        the built-in voice says a word between polls
// Counters:
//   lost_bytes   bytes of the file from the first one out of place on (0: no buffer was lost)
//   recorded_s   seconds of sound in the file (the disk driver runs slow on a busy machine)
//   max_gap_ms   the longest time between two polls (the eight buffers hold 1486 ms)
// Reads the installed voice data; settings and files go to a scratch home.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/record.h"
#include "audio/wave.h"
#include "console/keyboard.h"
#include "console/suite_ini.h"
#include "console/window.h"
#include "speech/speech.h"

namespace {

namespace fs = std::filesystem;

constexpr int Rate = 22050;
constexpr int Seconds = 20;
constexpr const char* Words[] = {"gravando", "a", "mensagem", "falada", "enquanto", "a", "tela", "trabalha"};

struct Scratch {
  fs::path home = fs::temp_directory_path() / ("tecora-bench-record-" + std::to_string(::getpid()));
  std::string microphone = (home / "microphone.raw").string();
  std::string wav = (home / "message.wav").string();
  std::vector<std::uint8_t> spoken;
  Scratch() {
    for (const char* sub : {"root", "config", "sys"}) fs::create_directories(home / sub);
    setenv("TECORA_ROOT", (home / "root").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("TECORA_SYSDIR", (home / "sys").c_str(), 1);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILEIN", microphone.c_str(), 1);
    setenv("SDL_DISKAUDIOFILE", (home / "speaker.raw").c_str(), 1);
    SuiteIniWrite("TRADUTOR", "DIRLETRAS", "c:\\kalimu\\som\\letras");
    // Never silence, never repeating within the recording: a lost or doubled buffer shows.
    std::uint32_t state = 99;
    for (int i = 0; i < Rate * (Seconds + 2); ++i) {
      state = state * 1664525 + 1013904223;
      const std::uint16_t value = static_cast<std::uint16_t>((state >> 16) | 1);
      spoken.push_back(static_cast<std::uint8_t>(value));
      spoken.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    std::ofstream(microphone, std::ios::binary)
        .write(reinterpret_cast<const char*>(spoken.data()), static_cast<std::streamsize>(spoken.size()));
  }
  ~Scratch() { fs::remove_all(home); }
};

std::size_t lostBytes(const std::vector<std::uint8_t>& spoken, const std::string& wav, std::size_t& recorded) {
  std::ifstream in(wav, std::ios::binary);
  std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), {}};
  recorded = file.size() > 44 ? file.size() - 44 : 0;
  std::size_t same = 0;
  while (same < recorded && same < spoken.size() && file[44 + same] == spoken[same]) ++same;
  // A lost buffer puts everything after it out of place. (The disk driver keeps no clock: on a
  // busy machine it delivers less than real time, which is no loss.)
  return recorded - same;
}

// Records Seconds of sound, polling every 100 ms (ConsoleDelay, as the compose flow does) with
// the activity and a line written on the screen between polls.
template <typename Activity>
void recordWhile(benchmark::State& state, Activity activity) {
  static Scratch scratch;
  SpeechInit(3, "");
  for (auto _ : state) {
    if (RecordStart(scratch.wav, Rate, 16, 1, 8, 8192) != 0) {
      state.SkipWithError("the capture device did not open");
      return;
    }
    RecordBegin();
    const auto start = std::chrono::steady_clock::now();
    auto lastPoll = start;
    double maxGap = 0;
    for (int line = 1; std::chrono::steady_clock::now() - start < std::chrono::seconds(Seconds); ++line) {
      activity();
      ConsoleWriteLn("Linha " + std::to_string(line) + " escrita durante a grava\xE7\xE3o.");
      ConsoleDelay(100);
      const auto now = std::chrono::steady_clock::now();
      maxGap = std::max(maxGap, std::chrono::duration<double, std::milli>(now - lastPoll).count());
      lastPoll = now;
      RecordPoll();
    }
    RecordStop();
    WaveStop();
    std::size_t recorded = 0;
    state.counters["lost_bytes"] = static_cast<double>(lostBytes(scratch.spoken, scratch.wav, recorded));
    state.counters["recorded_s"] = static_cast<double>(recorded) / (2.0 * Rate);
    state.counters["max_gap_ms"] = maxGap;
  }
}

// Sound keeps playing in the background: a word-long sound (0.4 s, 11025 Hz 8-bit, as the
// built-in voice plays) is queued whenever the last one has finished; queueing does not wait.
void RecordWhileSoundPlaysAndScreenDraws(benchmark::State& state) {
  std::vector<std::uint8_t> word(4410);
  for (std::size_t i = 0; i < word.size(); ++i) word[i] = static_cast<std::uint8_t>(128 + 60 * ((i / 25) % 2 ? 1 : -1));
  recordWhile(state, [&] {
    if (!WaveBusy()) WavePlayPcm(word.data(), word.size(), 11025, 8, 1);
  });
}

// The built-in voice says one word between two polls; a spoken text returns only when it has
// been said, so the poll waits for the word.
void RecordWhileSpeakingWordByWord(benchmark::State& state) {
  std::size_t word = 0;
  recordWhile(state, [&] {
    if (!WaveBusy()) SpeakText(Words[word++ % std::size(Words)]);
  });
}

}  // namespace

BENCHMARK(RecordWhileSoundPlaysAndScreenDraws)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(RecordWhileSpeakingWordByWord)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
