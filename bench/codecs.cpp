// Base64 file encoding and decoding of an attachment-sized file (8 MiB), in bytes of the binary
// file per second of wall time (the file system included), and the string codecs on a
// password-sized and a block-sized input; quoted-printable decoding of a note of 2 and 20 MB, as
// one line broken by soft line breaks and as lines of a note (the time must grow with the size,
// not its square).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "mail/mime.h"
#include "platform/base64.h"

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

// The encoded lines of one line of text with an accented letter in every few characters.
std::vector<std::string> quotedNote(std::size_t bytes) {
  std::string text(bytes, 'a');
  for (std::size_t i = 0; i < bytes; i += 5) text[i] = '\xE7';
  const std::string encoded = QuotedPrintableEncodeLine(text);
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; start < encoded.size(); start = end + 2) {
    end = std::min(encoded.find("\r\n", start), encoded.size());
    lines.push_back(encoded.substr(start, end - start));
  }
  return lines;
}

void DecodeQuotedPrintable(benchmark::State& state) {
  const auto bytes = static_cast<std::size_t>(state.range(0)) << 20;
  const std::vector<std::string> lines = quotedNote(bytes);
  for (auto _ : state) benchmark::DoNotOptimize(QuotedPrintableDecodeLines(lines));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(DecodeQuotedPrintable)->Arg(2)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same text as lines of a note, each shorter than the transport's limit.
void DecodeQuotedPrintableLines(benchmark::State& state) {
  const auto bytes = static_cast<std::size_t>(state.range(0)) << 20;
  std::vector<std::string> lines;
  for (const std::string& piece : quotedNote(bytes)) lines.push_back(piece.substr(0, piece.size() - 1));
  for (auto _ : state) benchmark::DoNotOptimize(QuotedPrintableDecodeLines(lines));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(DecodeQuotedPrintableLines)->Arg(2)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

// A hostile note: a line of "=" signs, then as many empty lines; each takes one "=" as its soft
// break and joins on to the line before it.
void DecodeQuotedPrintableSoftBreakRun(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0)) << 10;
  std::vector<std::string> lines(count, "");
  lines.front() = "x" + std::string(count, '=');
  lines.push_back("y");
  for (auto _ : state) benchmark::DoNotOptimize(QuotedPrintableDecodeLines(lines));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}
BENCHMARK(DecodeQuotedPrintableSoftBreakRun)->Arg(64)->Arg(640)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
