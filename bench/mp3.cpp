// MP3 encoding of a 10-minute recording (22050 Hz, 16-bit mono, a voice-like signal with noise)
// at 56 kbit/s CBR, quality 2, mono, copyright and original flags, no VBR or tag frame, side by
// side with the `lame` command line given the same settings on the same file, in wall time
// (the file system included). Counters: "x_realtime", seconds of sound encoded per second of
// wall time; "cpu_s", processor seconds per encoding (ours: this process; lame: its process),
// which a busy machine disturbs less than wall time.
//   Mp3Encode                   our stream over the system's libmp3lame
//   LameCommandLine             lame -b 56 --cbr -m m -q 2 -c -t --noreplaygain (same settings)
//   LameCommandLineDefaultGain  the same plus the command line's default ReplayGain analysis

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "audio/mp3.h"
#include "platform/wav.h"

namespace {

namespace fs = std::filesystem;

constexpr int Rate = 22050;
constexpr int Seconds = 600;

struct Files {
  fs::path dir = fs::temp_directory_path() / ("tecora-bench-mp3-" + std::to_string(::getpid()));
  std::string wav = (dir / "recording.wav").string();
  std::string ours = (dir / "ours.mp3").string();
  std::string theirs = (dir / "theirs.mp3").string();
  Files() {
    fs::create_directories(dir);
    const std::size_t count = static_cast<std::size_t>(Rate) * Seconds;
    std::vector<std::int16_t> samples(count);
    std::mt19937 noise(7);
    std::normal_distribution<double> hiss(0, 300);
    for (std::size_t i = 0; i < count; ++i) {
      const double t = static_cast<double>(i) / Rate;
      // Syllable-like bursts of a drifting voiced tone with harmonics.
      const double envelope = 0.5 + 0.5 * std::sin(2 * M_PI * 3 * t);
      const double pitch = 140 + 30 * std::sin(2 * M_PI * 0.3 * t);
      double value = 0;
      for (int harmonic = 1; harmonic <= 6; ++harmonic)
        value += std::sin(2 * M_PI * pitch * harmonic * t) * 6000 / harmonic;
      samples[i] = static_cast<std::int16_t>(std::clamp(envelope * value + hiss(noise), -32767.0, 32767.0));
    }
    std::vector<std::uint8_t> header(44);
    MakeWavHeader(header.data(), static_cast<std::uint32_t>(count * 2), Rate, 1, 16);
    std::ofstream out(wav, std::ios::binary);
    out.write(reinterpret_cast<const char*>(header.data()), 44);
    out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(count * 2));
  }
  ~Files() { fs::remove_all(dir); }
};

Files& files() {
  static Files f;
  return f;
}

double cpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void report(benchmark::State& state, double cpu) {
  state.counters["cpu_s"] = cpu / static_cast<double>(state.iterations());
  state.counters["x_realtime"] =
      benchmark::Counter(static_cast<double>(Seconds) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}

void Mp3EncodeRecording(benchmark::State& state) {
  Files& f = files();
  if (!Mp3EncoderLoad()) {
    state.SkipWithError("the MP3 encoder library is missing");
    return;
  }
  const double cpuBefore = cpuSeconds(RUSAGE_SELF);
  for (auto _ : state) {
    if (Mp3Encode(f.wav, f.ours, 56) != Mp3Ok) {
      state.SkipWithError("Mp3Encode failed");
      break;
    }
  }
  report(state, cpuSeconds(RUSAGE_SELF) - cpuBefore);
  state.counters["mp3_bytes"] = static_cast<double>(fs::file_size(f.ours));
}

void runLame(benchmark::State& state, const std::string& options) {
  Files& f = files();
  const std::string command = "lame --quiet -b 56 --cbr -m m -q 2 -c -t " + options + " '" + f.wav + "' '" + f.theirs + "'";
  const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("the lame command line failed (is the lame package installed?)");
      break;
    }
  }
  report(state, cpuSeconds(RUSAGE_CHILDREN) - cpuBefore);
  state.counters["mp3_bytes"] = static_cast<double>(fs::file_size(f.theirs));
}

void LameCommandLine(benchmark::State& state) { runLame(state, "--noreplaygain"); }
void LameCommandLineDefaultGain(benchmark::State& state) { runLame(state, ""); }

}  // namespace

// Google Benchmark chooses the iterations; ask for repetitions and their spread with
// --benchmark_repetitions=9, and run with --benchmark_enable_random_interleaving=true so that
// both sides see the same load of a shared machine.
BENCHMARK(Mp3EncodeRecording)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LameCommandLine)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LameCommandLineDefaultGain)->Unit(benchmark::kMillisecond)->UseRealTime();
