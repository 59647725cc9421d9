// Base64 file encoding and decoding of an attachment-sized file (8 MiB), in bytes of the binary
// file per second of wall time (the file system included), and the string codecs on a
// password-sized and a block-sized input.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "mail/base64.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t FileBytes = 8 << 20;

// Members initialise in declaration order, so dir must stay first: the three paths are built from
// it before the constructor body runs.
struct Files {
  fs::path dir = fs::temp_directory_path() / "tecora-bench-codecs";
  std::string binary = (dir / "sound.mp3").string();
  std::string text = (dir / "sound.txt").string();
  std::string decoded = (dir / "decoded.mp3").string();
  Files() {
    fs::create_directories(dir);
    // The fixed seed gives the same bytes on each run, so results stay comparable.
    std::mt19937 gen(1);
    std::string bytes(FileBytes, '\0');
    for (auto& c : bytes) c = static_cast<char>(gen());
    std::ofstream(binary, std::ios::binary) << bytes;
    // Encoded here so that DecodeFile has its input even when a filter leaves EncodeFile out.
    Base64EncodeFile(binary, text);
  }
  ~Files() { fs::remove_all(dir); }
};

Files& files() {
  // Built on the first call, which both callers make before their timed loop; the directory is
  // removed at program exit.
  static Files f;
  return f;
}

void EncodeFile(benchmark::State& state) {
  auto& f = files();
  for (auto _ : state) benchmark::DoNotOptimize(Base64EncodeFile(f.binary, f.text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * FileBytes));
}
// Without UseRealTime the byte rate would be based on processor time, which leaves out waiting for
// the disk.
BENCHMARK(EncodeFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void DecodeFile(benchmark::State& state) {
  auto& f = files();
  for (auto _ : state) benchmark::DoNotOptimize(Base64DecodeFile(f.text, f.decoded));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * FileBytes));
}
BENCHMARK(DecodeFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void EncodeText(benchmark::State& state) {
  const std::string bytes(static_cast<std::size_t>(state.range(0)), 'x');
  for (auto _ : state) benchmark::DoNotOptimize(Base64EncodeText(bytes));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(EncodeText)->Arg(16)->Arg(64 << 10);

void DecodeText(benchmark::State& state) {
  const std::string text = Base64EncodeText(std::string(static_cast<std::size_t>(state.range(0)), 'x'));
  for (auto _ : state) benchmark::DoNotOptimize(Base64DecodeText(text));
  // Counts decoded bytes, not Base64 characters: for the argument 16 that is 16 per iteration,
  // though the encoded input takes 24 characters.
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(DecodeText)->Arg(16)->Arg(64 << 10);

}  // namespace
