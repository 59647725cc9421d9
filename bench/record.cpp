// Recording while the program is busy: 20 s of a spoken message (22050 Hz, 16-bit mono, eight
// buffers of 8192 bytes) recorded through SDL's disk audio driver, which reads a raw file as
// the microphone at the pace of real sound, while the program polls every 100 ms as the compose
// flow does, speaks with the built-in voice (played through the same driver) and writes a line
// on the screen between polls. Counters:
//   lost_bytes   bytes of the microphone's sound missing or out of place in the file (0: no
//                buffer was lost)
//   recorded_s   seconds of sound in the file
//   max_gap_ms   the longest time between two polls (the eight buffers hold 1486 ms)
// Reads the installed voice data; settings and files go to a scratch home.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/record.h"
#include "audio/wave.h"
#include "console/keyboard.h"
#include "console/speech.h"
#include "console/suite_ini.h"
#include "console/window.h"

namespace {

namespace fs = std::filesystem;

constexpr int Rate = 22050;
constexpr int Seconds = 20;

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
  // Everything after the first difference counts as lost, as does what never arrived.
  const std::size_t expected = static_cast<std::size_t>(Rate) * 2 * Seconds;
  return expected > same ? expected - same : 0;
}

void RecordWhileSpeakingAndDrawing(benchmark::State& state) {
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
    int line = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(Seconds)) {
      if (!WaveBusy()) SpeakText("Gravando a mensagem falada enquanto a tela e a voz trabalham.");
      ConsoleWriteLn("Linha " + std::to_string(++line) + " escrita durante a grava\xE7\xE3o.");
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

}  // namespace

BENCHMARK(RecordWhileSpeakingAndDrawing)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
